// The selection group: party order, the formation walk (headings, offsets,
// the destination test, append and load states), the single-file follow and
// the orders handed out as messages.
#include "game/CSelectionGroup.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

#include "fixtures/BitmapWriter.h"
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/ai/FeedbackProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A 40 x 40 cell search map (640 x 480 pixels), terrain 1, with the cells
// of columns at or beyond wallFrom impassable; the fog is explored.
class SelectionGroupTest : public OverrideFolderTest {
protected:
    virtual int32_t WallFrom() { return 40; }
    void SetUp() override
    {
        const int32_t wallFrom = WallFrom();
        fixtures::BitmapWriter bmp(40, 40, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                bmp.SetPixel(x, y, x >= wallFrom ? 0 : 1);
        InstallFiles("bmp", {{"SELSR", bmp.Bytes()}});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area = std::make_unique<CGameArea>(0);
        m_area->viewport.worldWidth = 640;
        m_area->viewport.worldHeight = 480;
        m_area->searchMap.Load(m_area.get(), "SELSR");
        m_area->visibility.Init(m_area.get());
        m_area->visibility.ExploreAll();
        m_game->m_areaSlots[0] = m_area.get();
        m_game->m_visibleAreaIndex = 0;
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_game->m_areaSlots[0] = nullptr;
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // A creature standing at the point, on the search map, in the given
    // party slot (-1 none).
    CGameSprite* AddCreature(POINT pos, int16_t partySlot = -1)
    {
        auto* pSprite = new CGameSprite(nullptr, 0);
        pSprite->GetAnimation().m_animationType = new CGameAnimationType();
        int32_t nId = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&nId, pSprite, INFINITE), CGameObjectRegistry::kDone);
        pSprite->m_id = nId;
        pSprite->m_pArea = m_area.get();
        pSprite->m_pos = pos;
        m_area->searchMap.AddObject({pos.x / 16, pos.y / 12}, pSprite->GetAnimation().GetPersonalSpace());
        if (partySlot >= 0) {
            m_game->m_partyIds[partySlot] = nId;
            m_game->m_partyCount = std::max<int16_t>(m_game->m_partyCount, partySlot + 1);
        }
        return pSprite;
    }
    CGameSprite* AddMember(POINT pos, int16_t partySlot = -1)
    {
        CGameSprite* pSprite = AddCreature(pos, partySlot);
        pSprite->Select();
        return pSprite;
    }
    CSelectionGroup& Group() { return *m_game->GetSelectionGroup(); }
    std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (POSITION pos = Group().m_memberList.GetHeadPosition(); pos != nullptr;)
            ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(Group().m_memberList.GetNext(pos))));
        return ids;
    }
    static std::vector<CScriptAction> Queue(CGameSprite* pSprite)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = pSprite->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*pSprite->m_actionQueue.GetNext(pos));
        return actions;
    }
    static std::vector<int16_t> QueueIds(CGameSprite* pSprite)
    {
        std::vector<int16_t> ids;
        for (const CScriptAction& action : Queue(pSprite))
            ids.push_back(action.m_id);
        return ids;
    }
    struct Sent {
        char letter;
        int32_t caller;
        int32_t target;
        CMessage* message;
    };
    std::vector<Sent> Messages()
    {
        std::vector<Sent> sent;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            sent.push_back({static_cast<char>(pMessage->GetMsgSubType()), pMessage->m_callerId,
                            pMessage->m_targetId, pMessage});
        }
        return sent;
    }
    std::vector<uint8_t> SearchFlags()
    {
        const CSearchBitmap& map = m_area->searchMap;
        return std::vector<uint8_t>(map.cellFlags, map.cellFlags + map.width * map.height);
    }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
};

const POINT kNone = {-1, -1};

TEST_F(SelectionGroupTest, MembersKeepPartySlotOrderWithOthersAfterThemInTheOrderAdded)
{
    CGameSprite* slot2 = AddCreature({16, 12}, 2);
    CGameSprite* other1 = AddCreature({32, 12});
    CGameSprite* slot0 = AddCreature({48, 12}, 0);
    CGameSprite* other2 = AddCreature({64, 12});
    CGameSprite* slot1 = AddCreature({80, 12}, 1);
    Group().Clear();
    for (CGameSprite* pSprite : {slot2, other1, slot0, other2, slot1})
        pSprite->Select();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{slot0->GetId(), slot1->GetId(), slot2->GetId(), other1->GetId(),
                                           other2->GetId()}));
    EXPECT_EQ(Group().GetCount(), 5);
    EXPECT_EQ(Group().GetLeaderId(), slot0->GetId());
    EXPECT_TRUE(Group().IsLeaderPartyMember());
    EXPECT_TRUE(Group().IsMember(other2->GetId()));

    // Leaving by the stored element, and selecting again, keep the order.
    Group().m_changed = 0;
    slot1->Unselect();
    EXPECT_EQ(Group().m_changed, 1);
    EXPECT_FALSE(Group().IsMember(slot1->GetId()));
    slot2->Select();
    slot1->Select();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{slot0->GetId(), slot1->GetId(), slot2->GetId(), other1->GetId(),
                                           other2->GetId()}));

    // A new party order re-sorts; an id that cannot be taken is dropped and
    // every member keeps its own element.
    m_game->m_partyIds[0] = slot2->GetId();
    m_game->m_partyIds[2] = slot0->GetId();
    Group().m_memberList.AddTail(reinterpret_cast<void*>(intptr_t{12345}));
    Group().SortByParty();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{slot2->GetId(), slot1->GetId(), slot0->GetId(), other1->GetId(),
                                           other2->GetId()}));
    other1->Unselect();
    slot2->Unselect();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{slot1->GetId(), slot0->GetId(), other2->GetId()}));
    int32_t* pIds = Group().GetMemberIds();
    EXPECT_EQ(pIds[2], other2->GetId());
    delete[] pIds;

    // Clearing forgets the elements, so selecting again is safe.
    Group().Clear();
    EXPECT_TRUE(Group().IsEmpty());
    EXPECT_EQ(slot1->m_selectionPosition, nullptr);
    slot1->Select();
    EXPECT_EQ(Ids(), std::vector<int32_t>{slot1->GetId()});
}

TEST_F(SelectionGroupTest, WalkingEastInFileFormationPutsTheSecondMemberFourCellsBehind)
{
    CGameSprite* leader = AddMember({100, 200}, 0);
    CGameSprite* second = AddMember({100, 260}, 1);
    Group().MoveToPoint({400, 200}, FALSE, 11, kNone);

    // Heading 90: directions 8 + 4; the clock is stopped, so no waits.
    const std::vector<CScriptAction> lead = Queue(leader);
    ASSERT_EQ(lead.size(), 2u);
    EXPECT_EQ(lead[0].m_id, 23);
    EXPECT_EQ(lead[0].m_point.x, 400);
    EXPECT_EQ(lead[0].m_point.y, 200);
    EXPECT_EQ(lead[0].m_int2, -1);
    EXPECT_EQ(lead[1].m_id, 84);
    EXPECT_EQ(lead[1].m_int1, 12);
    const std::vector<CScriptAction> follow = Queue(second);
    ASSERT_EQ(follow.size(), 2u);
    EXPECT_EQ(follow[0].m_point.x, 400 - 64);
    EXPECT_EQ(follow[0].m_point.y, 200);
    EXPECT_EQ(follow[1].m_int1, 12);
    for (CGameSprite* pSprite : {leader, second}) {
        EXPECT_EQ(pSprite->m_orderGiven, 1);
        EXPECT_EQ(pSprite->m_orderTimer, 75);
        EXPECT_EQ(pSprite->m_orderTargetId, -1);
    }
    EXPECT_EQ(leader->m_lastSoundSetEntry, 22);
    EXPECT_EQ(second->m_lastSoundSetEntry, -1);

    // With the clock running each member first waits 0..6 ticks.
    m_game->m_clock.m_running = 1;
    leader->ClearQueuedActions();
    Group().MoveToPoint({400, 200}, FALSE, 11, kNone);
    const std::vector<CScriptAction> waited = Queue(leader);
    ASSERT_EQ(QueueIds(leader), (std::vector<int16_t>{83, 23, 84}));
    EXPECT_GE(waited[0].m_int1, 0);
    EXPECT_LE(waited[0].m_int1, 6);
    EXPECT_EQ(waited[0].m_point.x, -1);
}

TEST_F(SelectionGroupTest, HeadingsComeFromTheFacePointUnlessItIsTooCloseToTheDestination)
{
    // Due north gives 359 with the truncated constants: 8 + 15 turns the
    // leader of formation 1 to direction 7.
    struct Case {
        POINT face;
        int16_t direction;
    };
    const Case cases[] = {
        {kNone, 7},
        {{300 - 11, 100 - 8}, 7},   // too close: the leader's position counts
        {{300 - 12, 100}, 12},      // from the west: east, 90
        {{300, 100 - 9}, 0},        // from the north: south, 180 gives (8 + 8) mod 16
    };
    CGameSprite* leader = AddMember({300, 400}, 0);
    AddMember({340, 400}, 1);
    for (const Case& c : cases) {
        leader->ClearQueuedActions();
        Group().MoveToPoint({300, 100}, FALSE, 1, c.face);
        const std::vector<CScriptAction> queue = Queue(leader);
        ASSERT_EQ(queue.size(), 2u);
        EXPECT_EQ(queue[1].m_int1, c.direction) << c.face.x << "," << c.face.y;
    }

    // Rotations: formation 1's slot 1 (5, 0) cells heading north stays to
    // the right; at heading 180 it is on the left.
    POINT* pPoints = Group().GetFormationPoints(1, 0, FALSE);
    EXPECT_EQ(pPoints[1].x, 5000);
    EXPECT_EQ(pPoints[1].y, 0);
    delete[] pPoints;
    pPoints = Group().GetFormationPoints(1, 180, FALSE);
    EXPECT_EQ(pPoints[1].x, -5000);
    EXPECT_EQ(pPoints[1].y, 0);
    delete[] pPoints;
}

TEST_F(SelectionGroupTest, FormationTwelveKeepsPresentOffsetsAndEmptySlotsStayZero)
{
    AddMember({160, 120}, 0);
    CGameSprite* second = AddMember({160 + 48, 120}, 1);
    second->m_direction = 3;
    POINT* pPoints = Group().GetFormationPoints(12, 0, TRUE);
    EXPECT_EQ(pPoints[1].x, 3000);
    EXPECT_EQ(pPoints[1].y, 0);
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(pPoints[i].x, 0);
        EXPECT_EQ(pPoints[i].y, 0);
    }
    delete[] pPoints;
    int16_t* pDirections = Group().GetFormationDirections(12, 90);
    EXPECT_EQ(pDirections[1], 7);
    delete[] pDirections;
    // A number outside 0..12 gives no offsets and no turn of its own.
    pPoints = Group().GetFormationPoints(13, 0, FALSE);
    EXPECT_EQ(pPoints[1].x, 0);
    delete[] pPoints;
    pDirections = Group().GetFormationDirections(13, 90);
    EXPECT_EQ(pDirections[0], 4);
    delete[] pDirections;
}

TEST_F(SelectionGroupTest, AGroupOfOneWalksStraightToThePoint)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    m_game->m_clock.m_running = 1;
    CGameSprite* alone = AddMember({100, 100}, 0);
    FeedbackProbe::Speaker(*alone);
    Group().MoveToPoint({300, 300}, FALSE, 3, {280, 500});
    const std::vector<CScriptAction> queue = Queue(alone);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].m_id, 23);
    EXPECT_EQ(queue[0].m_point.x, 300);
    EXPECT_EQ(alone->m_orderGiven, 1);
    EXPECT_EQ(alone->m_lastSoundSetEntry, 22);

    // Appended behind a walk already running: no interrupt.
    alone->m_orderGiven = 0;
    alone->m_curAction.m_id = 23;
    Group().MoveToPoint({320, 320}, TRUE, 3, kNone);
    EXPECT_EQ(QueueIds(alone), (std::vector<int16_t>{23, 23}));
    EXPECT_EQ(Queue(alone)[1].m_point.x, 320);
    EXPECT_EQ(alone->m_orderGiven, 0);

    // Unable to move: feedback 15, nothing else.
    alone->ClearQueuedActions();
    alone->m_lastSoundSetEntry = -1;
    alone->m_derivedStats.m_encumbrance = 2;
    Group().MoveToPoint({300, 300}, FALSE, 3, kNone);
    EXPECT_TRUE(Queue(alone).empty());
    EXPECT_EQ(feedback.Shown(), std::vector<std::string>{FeedbackProbe::Line(41)});
    EXPECT_EQ(alone->m_lastSoundSetEntry, -1);
}

TEST_F(SelectionGroupTest, AppendKeepsWalkingTurningAndWaitingMembersRunning)
{
    m_game->m_clock.m_running = 1;
    const int16_t running[] = {23, 84, 83, 3};
    std::vector<CGameSprite*> members;
    for (int16_t i = 0; i < 4; ++i) {
        members.push_back(AddMember({100 + 32 * i, 300}, i));
        members.back()->m_curAction.m_id = running[i];
        members.back()->AddAction(CScriptAction(40, kNone, 0, 0));
    }
    Group().MoveToPoint({300, 100}, TRUE, 3, kNone);
    for (int16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(members[i]->m_orderGiven, i == 3 ? 1 : 0) << running[i];
        EXPECT_EQ(QueueIds(members[i]), (std::vector<int16_t>{40, 83, 23, 84}));
    }
}

TEST_F(SelectionGroupTest, AMemberThatCannotMoveGetsNothingAndTheNextStillGetsItsSlot)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite* leader = AddMember({100, 300}, 0);
    CGameSprite* stuck = AddMember({132, 300}, 1);
    CGameSprite* burdened = AddMember({164, 300}, 2);
    for (CGameSprite* pMember : {leader, stuck, burdened})
        FeedbackProbe::Speaker(*pMember);
    stuck->m_derivedStats.m_encumbrance = 2;
    burdened->m_derivedStats.m_encumbrance = 1;
    Group().MoveToPoint({100, 96}, FALSE, 2, kNone);
    EXPECT_EQ(QueueIds(leader), (std::vector<int16_t>{23, 84}));
    EXPECT_TRUE(Queue(stuck).empty());
    EXPECT_EQ(feedback.Shown(stuck->GetId()), std::vector<std::string>{FeedbackProbe::Line(41)});
    EXPECT_EQ(stuck->m_orderGiven, 0);
    // The stuck member used slot 1: the burdened one turns to slot 2's
    // direction 6 plus heading 359's 15.
    const std::vector<CScriptAction> queue = Queue(burdened);
    ASSERT_EQ(QueueIds(burdened), (std::vector<int16_t>{23, 84}));
    EXPECT_EQ(feedback.Shown(burdened->GetId()), std::vector<std::string>{FeedbackProbe::Line(40)});
    EXPECT_TRUE(feedback.Shown().empty());
    EXPECT_EQ(queue[1].m_int1, 5);
}

// Columns 20 and beyond are walls.
class WalledSelectionGroupTest : public SelectionGroupTest {
protected:
    int32_t WallFrom() override { return 20; }
};

TEST_F(WalledSelectionGroupTest, AFailedLeaderTestOrdersNobodyAndPutsTheFootprintsBack)
{
    CGameSprite* leader = AddMember({32, 120}, 0);
    CGameSprite* second = AddMember({64, 120}, 1);
    const std::vector<uint8_t> before = SearchFlags();
    // Cell 38 and the ten cells back toward the leader are all walls.
    Group().MoveToPoint({38 * 16, 120}, FALSE, 1, kNone);
    EXPECT_EQ(leader->m_lastSoundSetEntry, 22);
    EXPECT_TRUE(Queue(leader).empty());
    EXPECT_TRUE(Queue(second).empty());
    EXPECT_EQ(SearchFlags(), before);

    // Nearer the wall the leader's test finds the last open cell, and the
    // group walks there.
    Group().MoveToPoint({24 * 16, 120}, FALSE, 1, kNone);
    ASSERT_EQ(QueueIds(leader), (std::vector<int16_t>{23, 84}));
    EXPECT_EQ(Queue(leader)[0].m_point.x, 19 * 16);
    EXPECT_EQ(Queue(leader)[0].m_point.y, 120);
    EXPECT_EQ(SearchFlags(), before);
}

TEST_F(SelectionGroupTest, SingleFileFollowWakesEveryMemberAndHandsOutTheLeadersPath)
{
    CGameSprite* leader = AddMember({100, 100}, 0);
    CGameSprite* second = AddMember({120, 100}, 1);
    CGameSprite* third = AddMember({140, 100}, 2);
    Group().MoveToPoint({400, 300}, FALSE, 0, kNone);
    const std::vector<CScriptAction> lead = Queue(leader);
    ASSERT_EQ(lead.size(), 1u);
    EXPECT_EQ(lead[0].m_id, 88);
    EXPECT_EQ(lead[0].m_point.x, 400);
    EXPECT_EQ(lead[0].m_int1, 0);
    EXPECT_EQ(leader->m_lastSoundSetEntry, 22);
    EXPECT_TRUE(Queue(second).empty());
    std::vector<Sent> sent = Messages();
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].letter, '0');
        EXPECT_EQ(sent[i].target, Ids()[i]);
        EXPECT_EQ(sent[i].caller, Ids()[i]);
    }
    m_app->m_cMessageQueue.RemoveAll();

    const DWORD steps[3] = {11, 22, 33};
    Group().FollowLeaderPath(steps, 3, {400, 300}, {100, 100}, FALSE);
    sent = Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].letter, '7');
    EXPECT_EQ(sent[0].caller, leader->GetId());
    EXPECT_EQ(sent[0].target, second->GetId());
    EXPECT_EQ(QueueIds(leader), std::vector<int16_t>{88});
    int32_t index = 1;
    for (CGameSprite* pSprite : {second, third}) {
        const std::vector<CScriptAction> queue = Queue(pSprite);
        ASSERT_EQ(QueueIds(pSprite), (std::vector<int16_t>{99, 83, 89}));
        EXPECT_EQ(queue[1].m_int1, 5);
        EXPECT_EQ(queue[2].m_int1, index);
        EXPECT_EQ(queue[2].m_int2, 100);
        EXPECT_EQ(queue[2].m_int3, 100);
        EXPECT_EQ(queue[2].m_point.x, 400);
        EXPECT_EQ(pSprite->m_orderGiven, 1);
        ASSERT_EQ(pSprite->m_waypointRecords.GetCount(), 1);
        const int32_t* pPath = static_cast<int32_t*>(pSprite->m_waypointRecords.GetHead());
        EXPECT_EQ(pPath[2], 33);
        EXPECT_EQ(reinterpret_cast<intptr_t>(pSprite->m_waypointList.GetHead()), 3);
        ++index;
    }
    EXPECT_EQ(second->m_pathNotifyId, third->GetId());
    EXPECT_EQ(third->m_pathNotifyId, -1);

    // Appended to a follower already following: only the follow action.
    second->m_curAction.m_id = 89;
    second->ClearQueuedActions();
    second->m_orderGiven = 0;
    Group().FollowLeaderPath(steps, 3, {400, 300}, {100, 100}, TRUE);
    EXPECT_EQ(QueueIds(second), std::vector<int16_t>{89});
    EXPECT_EQ(second->m_orderGiven, 0);
    EXPECT_EQ(second->m_waypointRecords.GetCount(), 2);
}

TEST_F(SelectionGroupTest, AttackTriggerStopAndLeaderActionsGoOutAsMessages)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite* first = AddMember({100, 100}, 1);
    CGameSprite* second = AddMember({120, 100}, 2);
    FeedbackProbe::Speaker(*second);
    CGameSprite* slot0 = AddCreature({140, 100}, 0);
    CGameSprite* target = AddCreature({300, 100});

    // Several members: each attacks, no queue emptied, no sound.
    first->AddAction(CScriptAction(40, kNone, 0, 0));
    Group().Attack(target->GetId());
    std::vector<Sent> sent = Messages();
    ASSERT_EQ(sent.size(), 2u);
    for (const Sent& s : sent) {
        EXPECT_EQ(s.letter, 'A');
        const CScriptAction& action = static_cast<CMessageInsertAction*>(s.message)->m_action;
        EXPECT_EQ(action.m_id, 3);
        EXPECT_EQ(action.m_selector2.m_instanceId, target->GetId());
    }
    EXPECT_EQ(first->m_lastSoundSetEntry, -1);
    EXPECT_EQ(QueueIds(first), std::vector<int16_t>{40});
    m_app->m_cMessageQueue.RemoveAll();
    // A target that is gone: nothing.
    Group().Attack(99999);
    EXPECT_TRUE(Messages().empty());

    // A leader action 139 goes to party slot 0; the group's first member is
    // then ordinary: it gets the plain action and plays nothing.
    CScriptAction leaderAction(139, kNone, 0, 0);
    Group().AddAction(CScriptAction(40, kNone, 0, 0), TRUE, &leaderAction);
    sent = Messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target, slot0->GetId());
    EXPECT_EQ(static_cast<CMessageInsertAction*>(sent[0].message)->m_action.m_id, 139);
    EXPECT_EQ(static_cast<CMessageInsertAction*>(sent[1].message)->m_action.m_id, 40);
    EXPECT_EQ(sent[1].target, first->GetId());
    EXPECT_TRUE(Queue(first).empty());
    EXPECT_EQ(first->m_lastSoundSetEntry, -1);
    m_app->m_cMessageQueue.RemoveAll();

    // Without slot 0 the group's first member gets the leader action and
    // answers; a move refused by the load state is not sent.
    m_game->m_partyIds[0] = -1;
    second->m_derivedStats.m_encumbrance = 2;
    Group().AddAction(CScriptAction(23, {5, 5}, 0, -1), TRUE, &leaderAction);
    sent = Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<CMessageInsertAction*>(sent[0].message)->m_action.m_id, 139);
    EXPECT_EQ(first->m_lastSoundSetEntry, 22);
    EXPECT_EQ(feedback.Shown(second->GetId()), std::vector<std::string>{FeedbackProbe::Line(41)});
    m_app->m_cMessageQueue.RemoveAll();

    // Triggers go to every member; the stop acts at once and its message
    // is not queued.
    Group().AddTrigger(CScriptTrigger(7, 1));
    sent = Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].letter, '1');
    EXPECT_EQ(sent[1].target, second->GetId());
    second->AddAction(CScriptAction(40, kNone, 0, 0));
    second->m_curAction.m_id = 23;
    second->m_destination = {5, 5};
    second->m_path = new int32_t[2]{1, 2};
    second->m_pathLength = 2;
    Group().StopMembers();
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_TRUE(Queue(second).empty());
    EXPECT_EQ(second->m_curAction.m_id, 0);
    EXPECT_EQ(second->m_sequence, 8);   // standing ready
    EXPECT_EQ(second->m_destination.x, -1);
    EXPECT_EQ(second->m_path, nullptr);
}

TEST_F(SelectionGroupTest, PendingDestinationsAreStoredAndCleared)
{
    CGameSprite* leader = AddMember({100, 200}, 0);
    CGameSprite* second = AddMember({100, 260}, 1);
    Group().SetFormationDestinations({400, 200}, 11, kNone);
    EXPECT_TRUE(Queue(leader).empty());
    EXPECT_EQ(leader->m_destination.x, 400);
    EXPECT_EQ(second->m_destination.x, 336);
    EXPECT_EQ(second->m_destination.y, 200);
    EXPECT_TRUE(second->m_formationPending);
    Group().ClearFormationDestinations();
    EXPECT_EQ(second->m_destination.x, -1);
    EXPECT_FALSE(second->m_formationPending);
    // Formation 0: the leader alone.
    Group().SetFormationDestinations({50, 60}, 0, kNone);
    EXPECT_EQ(leader->m_destination.y, 60);
    EXPECT_FALSE(second->m_formationPending);
}

} // namespace
