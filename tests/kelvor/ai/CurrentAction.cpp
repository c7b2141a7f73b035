// A creature's current action (what a new action resets and tells others,
// the destination marker), the mark it raises on its target, and its intake
// and re-application of effects.
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "object/CGameContainer.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An effect that logs its timing steps and saving throws and reports its
// own deletion; a step may finish it, refuse, or change base statistics.
class ProbeEffect : public CGameEffect {
public:
    // Kept outside the effect and reached by reference, so the counts can still be read after the
    // creature has deleted the effect. Tests compare the order of steps as well as their number.
    struct Log {
        std::vector<std::string> steps;
        int saves = 0;
        int deleted = 0;
    };

    // The log must outlive the effect, because the destructor still writes to it. With the
    // defaults the effect is permanent with duration 0, and tests about timing pass their own
    // values.
    ProbeEffect(Log& log, std::string name, uint16_t timing = TIMING_PERMANENT, uint32_t duration = 0)
        : CGameEffect(0, 0, 0, timing, duration, POINT{-1, -1}, -1, 1, 100, 0, CResourceName(), 0, 0, 0, 0, 0),
          m_log(log), m_name(std::move(name))
    {
    }
    ~ProbeEffect() override { ++m_log.deleted; }

    // The name is logged before anything else, so a step that finishes or fails still shows in the
    // log. The luck bonus goes to the bonus statistics on every call, so a caller that keeps the
    // old bonuses between passes ends up with a sum that is too high.
    int32_t ProcessTiming(CGameSprite* target) override
    {
        m_log.steps.push_back(m_name);
        if (m_finishes)
            done = 1;
        // The flag is dropped before the change is reported through permanentApplied. A repeated
        // pass therefore finds no further change, whereas a probe that reported one on each step
        // would ask for a repeat each time.
        if (m_changesBaseOnce) {
            m_changesBaseOnce = false;
            permanentApplied = 1;
        }
        target->m_bonusStats.m_luck = static_cast<int8_t>(target->m_bonusStats.m_luck + m_luckBonus);
        return m_result;
    }
    // Counts the call and leaves the output arguments untouched; only the return value decides. A
    // result of 0 makes AddEffect refuse the effect, and the default of 1 lets it in.
    int32_t CheckSave(CGameSprite*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*) override
    {
        ++m_log.saves;
        return m_saveResult;
    }

    Log& m_log;
    std::string m_name;
    bool m_finishes = false;
    bool m_changesBaseOnce = false;
    int8_t m_luckBonus = 0;
    int32_t m_result = 1;
    int32_t m_saveResult = 1;
};

// A step object that counts its steps and finishes after a given number.
class ProbeStep : public CEffectStep {
public:
    ProbeStep(int& deleted, int stepsToFinish) : m_deleted(deleted), m_stepsToFinish(stepsToFinish) {}
    ~ProbeStep() override { ++m_deleted; }
    int32_t Step(CGameSprite*, int32_t elapsedTicks) override
    {
        // The step is recorded before the count is compared, so the current step counts: with
        // m_stepsToFinish 1 the first call sets done, with 5 the fifth does. The test is for
        // equality, so a value of 0 would never finish.
        m_elapsed.push_back(elapsedTicks);
        if (static_cast<int>(m_elapsed.size()) == m_stepsToFinish)
            done = 1;
        return 1;
    }

    int& m_deleted;
    int m_stepsToFinish;
    std::vector<int32_t> m_elapsed;
};

// Member() supplies the acting creature and Target() the one whose ring shows the marks. The tests
// set and read the creature's fields directly, and look at messages while they are still in the
// application's queue instead of waiting for their effect.
class CurrentActionTest : public CreatureAreaTest {
protected:
    // A creature of the party's side, which the player controls.
    CGameSprite* Member()
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_typeAI.m_allegiance = 2;
        return pCreature;
    }
    // A creature whose ring is drawn as a plain ellipse (state 1), so that
    // marks show on it.
    CGameSprite* Target()
    {
        // A new creature's ring starts in MODE_IMAGE, which does not react to marks, so it is
        // taken through the pulsing mode to the plain ellipse. The tests count m_pulseHoldCount
        // from 0 afterwards, so the two SetState calls must leave no hold behind.
        CGameSprite* pTarget = NewCreature();
        pTarget->m_typeAI.m_allegiance = 255;
        pTarget->m_marker.SetState(CTargetMarker::MODE_PULSING_ELLIPSE, FALSE);
        pTarget->m_marker.SetState(CTargetMarker::MODE_ELLIPSE, FALSE);
        return pTarget;
    }
    // Reads the mode under the marker's own lock and returns a copy, so callers compare a value
    // and hold no lock while they do. The marker must not already be locked by the calling thread,
    // since std::mutex cannot be taken twice.
    static uint8_t Mode(CTargetMarker& marker)
    {
        std::lock_guard<std::mutex> hold(marker.m_lock);
        return marker.m_mode;
    }
    // Builds an action that has a point but no object. The id need not be a move: the marker test
    // also passes 83 and 84 for waits and 3 for an unrelated action.
    static CScriptAction MoveTo(int16_t id, int32_t x, int32_t y) { return CScriptAction(id, POINT{x, y}, 0, 0); }
    // The cast is unchecked, so the list may hold nothing but ProbeEffect objects. An empty list
    // gives an empty vector.
    static std::vector<std::string> Names(const CEffectList& list)
    {
        std::vector<std::string> names;
        // GetNext returns the element at pos and moves pos on in the same call, which is why the
        // loop header has no advance step.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            names.push_back(static_cast<ProbeEffect*>(list.GetNext(pos))->m_name);
        return names;
    }

    // What the probes count lives as long as the fixture: the creatures, and
    // the effects and step objects they still hold, go in the tear-down,
    // after the test body has ended.
    ProbeEffect::Log m_log;
    int m_stepsDeleted = 0;
};

// ---- The current action ----

TEST_F(CurrentActionTest, ANewActionResetsWhatTheLastActionHadUnderWay)
{
    CGameSprite* pCreature = Member();
    // Every field below gets a value other than its reset value, so the expectations after the
    // call cannot pass just because the field was untouched.
    pCreature->m_actionTicks = 9;
    pCreature->m_orderGiven = 1;
    pCreature->m_destination = {100, 120};
    pCreature->m_useInReach = 1;
    pCreature->m_chaseTicks = 4;
    pCreature->m_strikeArmed = 1;
    pCreature->m_castStarted = 1;
    pCreature->m_castCounting = 1;
    pCreature->m_encumberedLineShown = 1;
    pCreature->m_overloadedLineShown = 1;
    pCreature->m_followRequested = 1;
    pCreature->m_selectionCount = 6;
    pCreature->m_idleActionTicks = 30;
    // The spell is allocated on the heap and no other pointer to it is kept here. The item is a
    // local object, so SetCurrentAction may drop the pointer in m_useItem but must not delete what
    // it points to.
    pCreature->m_castSpell = new CSpell;
    CItem item;
    pCreature->m_useItem = &item;

    pCreature->SetCurrentAction(MoveTo(23, 40, 60));

    EXPECT_EQ(pCreature->m_curAction.m_id, 23);
    EXPECT_EQ(pCreature->m_actionTicks, 0);
    EXPECT_EQ(pCreature->m_orderGiven, 0);
    // The reset value is {-1, -1}. The new action's own point, 40 and 60, is not copied into
    // m_destination at this stage.
    EXPECT_EQ(pCreature->m_destination.x, -1);
    EXPECT_EQ(pCreature->m_destination.y, -1);
    EXPECT_EQ(pCreature->m_useInReach, 0);
    EXPECT_EQ(pCreature->m_chaseTicks, 0);
    EXPECT_EQ(pCreature->m_strikeArmed, 0);
    EXPECT_EQ(pCreature->m_castStarted, 0);
    EXPECT_EQ(pCreature->m_castCounting, 0);
    EXPECT_EQ(pCreature->m_encumberedLineShown, 0);
    EXPECT_EQ(pCreature->m_overloadedLineShown, 0);
    EXPECT_EQ(pCreature->m_followRequested, 0);
    EXPECT_EQ(pCreature->m_selectionCount, 0);
    EXPECT_EQ(pCreature->m_idleActionTicks, 0);
    EXPECT_EQ(pCreature->m_castSpell, nullptr);
    EXPECT_EQ(pCreature->m_useItem, nullptr);
    // No exact value is expected here, only the range from 0 to 7, both ends included. A check for
    // one fixed number would demand more than the rule promises.
    EXPECT_GE(pCreature->m_followTicks, 0);
    EXPECT_LE(pCreature->m_followTicks, 7);
    // A walking creature gives way to the standing sequence.
    EXPECT_EQ(pCreature->m_sequence, 8);
}

TEST_F(CurrentActionTest, TheEmptyActionResetsTheCountersButStartsNothing)
{
    CGameSprite* pCreature = Member();
    // A real action comes first, so that the empty one has something to replace. The fields are
    // set after this call, which would otherwise reset them.
    pCreature->SetCurrentAction(MoveTo(23, 40, 60));
    pCreature->m_actionTicks = 9;
    pCreature->m_followRequested = 1;
    pCreature->m_selectionCount = 6;
    pCreature->m_sequence = 3;

    pCreature->SetCurrentAction(CScriptAction());

    EXPECT_EQ(pCreature->m_curAction.m_id, 0);
    EXPECT_EQ(pCreature->m_actionTicks, 0);
    // These three separate the empty action from a real one: action 23 would have cleared the
    // request and the selection count and put sequence 8 in place of 3. The tick counter above is
    // reset in both cases.
    EXPECT_EQ(pCreature->m_followRequested, 1);
    EXPECT_EQ(pCreature->m_selectionCount, 6);
    EXPECT_EQ(pCreature->m_sequence, 3);
}

TEST_F(CurrentActionTest, OnlyTheWaitsAndMovesKeepAModalState)
{
    struct Case {
        int16_t id;
        uint8_t modalAfter;
    };
    // Ids 0, 18, 22, 23, 83 and 84 keep the modal state, the others clear it. The pair 84 and 85
    // pins the upper edge of the group: 84 keeps the state and 85 ends it.
    const Case cases[] = {{0, 1},  {18, 1}, {22, 1}, {23, 1}, {83, 1},
                          {84, 1}, {3, 0},  {8, 0},  {31, 0}, {85, 0}};
    CGameSprite* pCreature = Member();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Set again for each case, because an earlier case may have cleared it and a later 1 would
        // then prove nothing.
        pCreature->m_modalState = 1;
        pCreature->SetCurrentAction(CScriptAction(c.id, POINT{10, 10}, 0, 0));
        EXPECT_EQ(pCreature->m_modalState, c.modalAfter);
    }
}

TEST_F(CurrentActionTest, TheDialogueAndLeavingActionsAreAnnouncedAndTheAnnouncementIsWithdrawn)
{
    struct Case {
        int16_t announced;
        int16_t id;
        int messages;
        int16_t sent;
    };
    // A message is queued only when the announcement has to change. From 0, action 8 sends 8; from
    // 8, action 3 or the empty action sends 0 to withdraw it. Going from 8 to 8 sends nothing, nor
    // does action 3 when nothing was announced.
    const Case cases[] = {
        {0, 8, 1, 8},   {0, 108, 1, 108}, {0, 137, 1, 137}, {0, 176, 1, 176},
        {8, 3, 1, 0},   {8, 0, 1, 0},     {8, 8, 0, 0},     {0, 3, 0, 0},
    };
    CGameSprite* pCreature = Member();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.announced << " -> " << c.id);
        // Emptied for each case, so that the count below covers the messages of this one call and
        // not those left by earlier cases.
        m_app->m_cMessageQueue.RemoveAll();
        // Written directly, so that the starting point of a case does not depend on whether the
        // message of the previous one has been carried out.
        pCreature->m_announcedActionId = c.announced;
        pCreature->SetCurrentAction(CScriptAction(c.id, POINT{10, 10}, 0, 0));
        const std::vector<CMessageSetAnnouncedAction*> sent = QueuedOf<CMessageSetAnnouncedAction>();
        // A fatal check, because sent[0] is read below and an empty vector has no such element.
        ASSERT_EQ(static_cast<int>(sent.size()), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(sent[0]->m_actionId, c.sent);
            EXPECT_EQ(sent[0]->m_targetId, pCreature->GetId());
        }
    }
}

TEST_F(CurrentActionTest, ANewActionClosesTheContainerPanelOnlyOfItsOwnCreature)
{
    CGameSprite* pCreature = Member();
    CGameSprite* pOther = Member();
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    worldlayout::Load(*m_app, m_dir);
    // A fatal failure inside a helper function ends only that helper, not the test that called it.
    // This check stops the test here if loading the layout failed.
    ASSERT_FALSE(HasFatalFailure());
    auto* pChest = new CGameContainer;
    pChest->m_objectType = CGameObject::TYPE_CONTAINER;
    // Add receives the address of the chest's id, so registration has to come before GetId is used
    // to name the chest as the open container.
    ASSERT_EQ(Game().m_objectRegistry.Add(&pChest->m_id, pChest, INFINITE), CGameObjectRegistry::kDone);
    pChest->AddToArea(m_area, {100, 100}, 0, CGameObject::LIST_SORTED);
    Game().m_containerId = pChest->GetId();
    Game().m_containerUserId = pCreature->GetId();
    world.OpenContainerPanel();
    CUILayoutPanel* pPanel = world.m_manager.GetPanel(CZvVtxScreenWorld::PanelContainer);
    ASSERT_NE(pPanel, nullptr);
    ASSERT_TRUE(pPanel->m_bEnabled);

    // Two calls that must leave the panel open: a real action of a creature that is not using the
    // container, and the empty action of the one that is. Only both conditions together, as in the
    // call further down, close it.
    pOther->SetCurrentAction(CScriptAction(3, POINT{10, 10}, 0, 0));
    pCreature->SetCurrentAction(CScriptAction());
    EXPECT_EQ(world.m_popupPanelId, CZvVtxScreenWorld::PanelContainer);
    EXPECT_TRUE(pPanel->m_bEnabled);

    pCreature->SetCurrentAction(CScriptAction(3, POINT{10, 10}, 0, 0));
    EXPECT_EQ(world.m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_FALSE(pPanel->m_bEnabled);
    EXPECT_EQ(world.m_paused, 0);
    worldlayout::Unload(world);
}

// The marker shows the end of the queued moves, looking through the waits.
TEST_F(CurrentActionTest, TheDestinationMarkerShowsWhereTheQueuedMovesEnd)
{
    struct Case {
        const char* name;
        CScriptAction action;
        std::vector<CScriptAction> queue;
        bool formation;
        POINT marker;
    };
    // A value that no action in the table contains. It tells a marker that was left alone from one
    // that was cleared, which reads {-1, -1}.
    const POINT kOld = {500, 500};
    // The marker takes the point of the last move in an unbroken run: 23 at {10, 20}, 88 at {30,
    // 40} and 23 at {50, 60} give {50, 60}. When another action follows the move, a pending
    // formation keeps the old marker, otherwise the move's own point is shown. Action 27 shows its
    // own point whatever is queued behind it, and a wait with no move after it clears the marker.
    const Case cases[] = {
        {"a move alone", MoveTo(23, 10, 20), {}, false, {10, 20}},
        {"a chain of moves", MoveTo(23, 10, 20), {MoveTo(88, 30, 40), MoveTo(23, 50, 60)}, false, {50, 60}},
        {"a move before another action", MoveTo(23, 10, 20), {MoveTo(3, 30, 40)}, false, {10, 20}},
        {"the same while a formation is given", MoveTo(23, 10, 20), {MoveTo(3, 30, 40)}, true, kOld},
        {"a formation does not stop a chain", MoveTo(23, 10, 20), {MoveTo(23, 30, 40)}, true, {30, 40}},
        {"action 27", MoveTo(27, 70, 80), {MoveTo(23, 30, 40)}, false, {70, 80}},
        {"a wait before a move", MoveTo(83, 0, 0), {MoveTo(84, 0, 0), MoveTo(23, 30, 40)}, false, {30, 40}},
        {"a wait alone", MoveTo(84, 0, 0), {}, false, {-1, -1}},
        {"any other action", MoveTo(3, 10, 20), {MoveTo(23, 30, 40)}, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pCreature = Member();
        // The queue has to be filled before SetCurrentAction, because the marker is worked out
        // from the queue during that call.
        for (const CScriptAction& queued : c.queue)
            pCreature->AddAction(queued);
        pCreature->m_formationPending = c.formation ? TRUE : FALSE;
        pCreature->m_target.m_point = kOld;
        pCreature->SetCurrentAction(c.action);
        EXPECT_EQ(pCreature->m_target.m_point.x, c.marker.x);
        EXPECT_EQ(pCreature->m_target.m_point.y, c.marker.y);
    }
}

TEST_F(CurrentActionTest, TheEmptyActionAfterTheEmptyActionLeavesTheMarker)
{
    CGameSprite* pCreature = Member();
    // The creature has been given no action yet, so the empty action follows an empty one. The
    // marker then stays at 500, whereas a real action that is neither move nor wait would clear it
    // to -1.
    pCreature->m_target.m_point = {500, 500};
    pCreature->SetCurrentAction(CScriptAction());
    EXPECT_EQ(pCreature->m_target.m_point.x, 500);
}

// ---- Target marks ----

TEST_F(CurrentActionTest, ATargetMarkedByTwoMembersStaysMarkedUntilBothLetGo)
{
    CGameSprite* pFirst = Member();
    CGameSprite* pSecond = Member();
    pFirst->Select();
    pSecond->Select();
    CGameSprite* pTarget = Target();

    pFirst->SetTarget(pTarget);
    pSecond->SetTarget(pTarget);
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_PULSING_ELLIPSE);
    // Each selected member adds one hold to the ring, so the count runs 1, 2, then 1 and 0 as the
    // members take new actions. The ring returns to the plain ellipse only at 0, which is why the
    // first release leaves it pulsing.
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 2);
    EXPECT_EQ(pFirst->m_target.m_id, pTarget->GetId());

    pFirst->SetCurrentAction(CScriptAction(3, POINT{10, 10}, 0, 0));
    EXPECT_EQ(pFirst->m_target.m_id, -1);
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_PULSING_ELLIPSE);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 1);

    pSecond->SetCurrentAction(CScriptAction(3, POINT{10, 10}, 0, 0));
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_ELLIPSE);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 0);
}

TEST_F(CurrentActionTest, MarkingTheMarkedTargetAgainChangesNothingNotEvenTheFlash)
{
    CGameSprite* pCreature = Member();
    pCreature->Select();
    // With the order timer at 75 and no action ticks yet, the first mark flashes. This makes the
    // missing flash of the second call meaningful, since the conditions for one still hold.
    pCreature->m_orderTimer = 75;
    CGameSprite* pTarget = Target();

    pCreature->SetTarget(pTarget);
    EXPECT_EQ(pTarget->m_marker.m_secondShowCountdown.load(), 15);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 1);

    // The countdown is put back to 0 by hand, so a second flash would show as 15. The hold count
    // must also stay at 1: a second hold by the same creature would not be matched by its single
    // release.
    pTarget->m_marker.m_secondShowCountdown = 0;
    pCreature->SetTarget(pTarget);
    EXPECT_EQ(pTarget->m_marker.m_secondShowCountdown.load(), 0);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 1);
}

TEST_F(CurrentActionTest, MovingTheMarkLowersTheOldRingAndFlashesOnlyRightAfterAnOrder)
{
    struct Case {
        int16_t orderTimer;
        int16_t actionTicks;
        uint8_t flash;
    };
    // The ring flashes, with a countdown of 15, while the order timer is 74 or 75 and the action
    // has no ticks yet. A timer of 73 is too late, and so is a timer of 75 once one tick has
    // passed.
    const Case cases[] = {{75, 0, 15}, {74, 0, 15}, {73, 0, 0}, {75, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orderTimer << " " << c.actionTicks);
        CGameSprite* pCreature = Member();
        pCreature->Select();
        CGameSprite* pOld = Target();
        CGameSprite* pNew = Target();
        pCreature->SetTarget(pOld);
        // Set after the old target has been marked, so the values of the case govern only the move
        // of the mark to the new target.
        pCreature->m_orderTimer = c.orderTimer;
        pCreature->m_actionTicks = c.actionTicks;

        pCreature->SetTarget(pNew);
        EXPECT_EQ(pCreature->m_target.m_id, pNew->GetId());
        EXPECT_EQ(Mode(pOld->m_marker), CTargetMarker::MODE_ELLIPSE);
        EXPECT_EQ(Mode(pNew->m_marker), CTargetMarker::MODE_PULSING_ELLIPSE);
        EXPECT_EQ(pNew->m_marker.m_secondShowCountdown.load(), c.flash);
    }
}

TEST_F(CurrentActionTest, OnlySelectedControllableCreaturesRaiseMarksAndImageRingsStayAlone)
{
    CGameSprite* pUnselected = Member();
    CGameSprite* pTarget = Target();
    pUnselected->SetTarget(pTarget);
    // The target id is recorded even though the creature is not selected and the ring is not
    // raised. An id in m_target therefore does not prove that this creature holds a pulse on the
    // ring.
    EXPECT_EQ(pUnselected->m_target.m_id, pTarget->GetId());
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_ELLIPSE);
    pUnselected->SetTarget(nullptr);
    EXPECT_EQ(pUnselected->m_target.m_id, -1);

    CGameSprite* pSelected = Member();
    pSelected->Select();
    CGameSprite* pImage = NewCreature();
    // A precondition of the checks below: Target() is not used here, so the ring must still be in
    // the mode of a new creature.
    ASSERT_EQ(Mode(pImage->m_marker), CTargetMarker::MODE_IMAGE);
    pSelected->SetTarget(pImage);
    EXPECT_EQ(pSelected->m_target.m_id, pImage->GetId());
    EXPECT_EQ(Mode(pImage->m_marker), CTargetMarker::MODE_IMAGE);
    EXPECT_EQ(pImage->m_marker.m_pulseHoldCount, 0);
}

// A mark on an object that can no longer be taken stays on a new target,
// but a new action forgets it.
TEST_F(CurrentActionTest, AStaleMarkBlocksANewTargetUntilTheNextAction)
{
    CGameSprite* pCreature = Member();
    pCreature->Select();
    CGameSprite* pTarget = Target();
    const int32_t nGone = 0x7FFE0001;
    // Written directly, because SetTarget takes an object and so cannot be used to leave behind
    // the id of one that is gone.
    pCreature->m_target.m_id = nGone;

    pCreature->SetTarget(pTarget);
    EXPECT_EQ(pCreature->m_target.m_id, nGone);
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_ELLIPSE);

    pCreature->SetCurrentAction(CScriptAction(3, POINT{10, 10}, 0, 0));
    EXPECT_EQ(pCreature->m_target.m_id, -1);
}

TEST_F(CurrentActionTest, TheActionTargetCarriesTheMarkAndAProtectedOneIsNoTarget)
{
    CGameSprite* pCreature = Member();
    pCreature->Select();
    CGameSprite* pFirst = Target();
    CGameSprite* pSecond = Target();
    CAIObjectType first;
    first.m_instanceId = pFirst->GetId();
    // The action names its target only by instance id, and is assigned directly so that
    // SetCurrentAction does not run. FindActionTarget thus has to look up the object and move the
    // mark by itself.
    pCreature->m_curAction = CScriptAction(11, first, 0, 0, 0);

    CGameObject* pFound = pCreature->FindActionTarget();
    EXPECT_EQ(pFound, pFirst);
    EXPECT_EQ(pCreature->m_target.m_id, pFirst->GetId());
    EXPECT_EQ(Mode(pFirst->m_marker), CTargetMarker::MODE_PULSING_ELLIPSE);
    // No flash: the mark moves with the action, not with an order.
    EXPECT_EQ(pFirst->m_marker.m_secondShowCountdown.load(), 0);
    // A successful FindActionTarget leaves a share of the object held for the game thread, which
    // the caller has to give back. The two calls below return null, and there is nothing to
    // release after them.
    Game().m_objectRegistry.ReleaseShare(pFirst->GetId(), CGameObjectRegistry::kGameThread, INFINITE);

    // A target protected against the creature's kind is no target; the mark
    // has moved to it all the same.
    CAIObjectType second;
    second.m_instanceId = pSecond->GetId();
    // The selector is a copy of the searching creature's own type, so it is sure to match that
    // creature. It goes into the target's statistics, not the searcher's.
    pSecond->GetDerivedStats().m_protectionSelectors.AddTail(new CAIObjectType(pCreature->GetAIType()));
    pCreature->m_curAction = CScriptAction(11, second, 0, 0, 0);
    EXPECT_EQ(pCreature->FindActionTarget(), nullptr);
    EXPECT_EQ(pCreature->m_target.m_id, pSecond->GetId());
    EXPECT_EQ(Mode(pFirst->m_marker), CTargetMarker::MODE_ELLIPSE);

    // Nothing found: the mark goes.
    CAIObjectType gone;
    gone.m_instanceId = 0x7FFE0001;
    pCreature->m_curAction = CScriptAction(11, gone, 0, 0, 0);
    EXPECT_EQ(pCreature->FindActionTarget(), nullptr);
    EXPECT_EQ(pCreature->m_target.m_id, -1);
    EXPECT_EQ(Mode(pSecond->m_marker), CTargetMarker::MODE_ELLIPSE);
}

// ---- Clearing and cancelling ----

TEST_F(CurrentActionTest, ClearingActionsSendsTheCreatureBackToSequenceSevenOnlyWhenAsked)
{
    struct Case {
        BOOL flag;
        int16_t sequence;
        uint8_t listType;
        int messages;
    };
    // One message is expected if the flag is set, the sequence is not already 6, 7 or 10, and the
    // creature is not in the front list. Sequence 0 in the sorted or back list meets this; the
    // same creature in the front list, or with the flag FALSE, does not. The queue and the current
    // action are cleared in every case.
    const Case cases[] = {{TRUE, 0, CGameObject::LIST_SORTED, 1},  {TRUE, 7, CGameObject::LIST_SORTED, 0},
                          {TRUE, 6, CGameObject::LIST_SORTED, 0},  {TRUE, 10, CGameObject::LIST_SORTED, 0},
                          {TRUE, 0, CGameObject::LIST_FRONT, 0},   {TRUE, 0, CGameObject::LIST_BACK, 1},
                          {FALSE, 0, CGameObject::LIST_SORTED, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.sequence << " " << int(c.listType));
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite* pCreature = Member();
        pCreature->AddAction(MoveTo(23, 10, 10));
        pCreature->SetCurrentAction(MoveTo(23, 20, 20));
        // Set after SetCurrentAction, which can itself change the sequence when a real action
        // starts and would overwrite the value of the case.
        pCreature->m_sequence = c.sequence;
        pCreature->m_listType = c.listType;

        pCreature->ClearActions(c.flag);
        EXPECT_TRUE(pCreature->m_actionQueue.IsEmpty());
        EXPECT_EQ(pCreature->m_curAction.m_id, 0);
        const std::vector<CMessageSetSequence*> sent = QueuedOf<CMessageSetSequence>();
        ASSERT_EQ(static_cast<int>(sent.size()), c.messages);
        if (c.messages == 1)
            EXPECT_EQ(sent[0]->m_sequence, 7);
    }
}

// Cancelling goes through SetCurrentAction: the announcement is withdrawn
// and the mark dropped, as for any new action.
TEST_F(CurrentActionTest, CancellingADialogueActionEndsItLikeAnyNewAction)
{
    const int16_t dialogueIds[] = {8, 137, 139};
    for (int16_t id : dialogueIds) {
        SCOPED_TRACE(id);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite* pCreature = Member();
        pCreature->Select();
        CGameSprite* pTarget = Target();
        pCreature->SetTarget(pTarget);
        // Assigned directly, because SetCurrentAction would already drop the mark set above. The
        // mark, the announcement and the tick count must still be in place when the cancelling
        // starts.
        pCreature->m_curAction = CScriptAction(id, POINT{10, 10}, 0, 0);
        pCreature->m_announcedActionId = 8;
        pCreature->m_actionTicks = 12;

        pCreature->CancelDialogueAction();
        EXPECT_EQ(pCreature->m_curAction.m_id, 0);
        EXPECT_EQ(pCreature->m_actionTicks, 0);
        EXPECT_EQ(pCreature->m_target.m_id, -1);
        EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_ELLIPSE);
        ASSERT_EQ(QueuedOf<CMessageClearPath>().size(), 1u);
        EXPECT_EQ(QueuedOf<CMessageClearPath>()[0]->m_targetId, pCreature->GetId());
        ASSERT_EQ(QueuedOf<CMessageSetAnnouncedAction>().size(), 1u);
        EXPECT_EQ(QueuedOf<CMessageSetAnnouncedAction>()[0]->m_actionId, 0);
    }

    m_app->m_cMessageQueue.RemoveAll();
    // Action 23 is not one of the dialogue actions, so cancelling leaves it running and queues no
    // message to clear the path.
    CGameSprite* pBusy = Member();
    pBusy->m_curAction = CScriptAction(23, POINT{10, 10}, 0, 0);
    pBusy->CancelDialogueAction();
    EXPECT_EQ(pBusy->m_curAction.m_id, 23);
    EXPECT_TRUE(QueuedOf<CMessageClearPath>().empty());
}

// ---- Effect intake ----

TEST_F(CurrentActionTest, EachEffectJoinsTheListItsKindAndTimingName)
{
    struct Case {
        uint8_t listKind;
        uint16_t timing;
        bool timed;
    };
    // Only kind 1 with timing 0 or 1 goes to the timed list; timing 2, or kind 0 or 2, goes to the
    // equipped list. The 0x100 bit plays no part in the choice: 0x101 is sorted like 1, and 0x102
    // like 2.
    const Case cases[] = {{1, 0, true},     {1, 1, true},      {1, 0x101, true}, {1, 2, false},
                          {1, 0x102, false}, {2, 0, false},    {2, 1, false},    {0, 1, false}};
    CGameSprite* pCreature = Member();
    ProbeEffect::Log& log = m_log;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.listKind) << " " << c.timing);
        pCreature->m_effects.Clear();
        pCreature->m_equippedEffects.Clear();
        pCreature->AddEffect(new ProbeEffect(log, "e", c.timing), c.listKind, 0);
        EXPECT_EQ(pCreature->m_effects.GetCount(), c.timed ? 1 : 0);
        EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), c.timed ? 0 : 1);
    }
}

TEST_F(CurrentActionTest, ATakenEffectTakesItsFirstStepAndAsksForAReevaluation)
{
    CGameSprite* pCreature = Member();
    // With the clock standing the intake would run the state-change pass at
    // once, which re-evaluates and clears the request.
    Game().m_clock.m_running = 1;
    pCreature->m_effectsDirty = FALSE;
    // The two records start out different, so the 4 expected in m_previousStats shows that the
    // intake copied the derived statistics there.
    pCreature->m_derivedStats.m_luck = 4;
    pCreature->m_previousStats.m_luck = 0;
    ProbeEffect::Log& log = m_log;

    pCreature->AddEffect(new ProbeEffect(log, "kept"), 1, 0);
    EXPECT_EQ(log.steps, std::vector<std::string>{"kept"});
    EXPECT_EQ(log.saves, 1);
    EXPECT_TRUE(pCreature->m_effectsDirty);
    EXPECT_EQ(pCreature->m_previousStats.m_luck, 4);
    EXPECT_EQ(log.deleted, 0);
}

TEST_F(CurrentActionTest, RefusedFinishedAndUnidentifiedEffectsAreDeletedAtOnce)
{
    ProbeEffect::Log& log = m_log;
    CGameSprite* pCreature = Member();

    // The saving throw refuses it.
    ProbeEffect* pSaved = new ProbeEffect(log, "saved");
    pSaved->m_saveResult = 0;
    pCreature->AddEffect(pSaved, 1, 0);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_TRUE(log.steps.empty());

    // Unless the caller asks to skip the saving throw.
    ProbeEffect* pUnsaved = new ProbeEffect(log, "unsaved");
    pUnsaved->m_saveResult = 0;
    // Remembered so that an unchanged count proves CheckSave was not called at all, rather than
    // called and its refusal ignored.
    const int nSaves = log.saves;
    pCreature->AddEffect(pUnsaved, 1, 1);
    EXPECT_EQ(log.saves, nSaves);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 1);

    // An instant effect is done with its first step.
    ProbeEffect* pInstant = new ProbeEffect(log, "instant");
    pInstant->m_finishes = true;
    pCreature->AddEffect(pInstant, 1, 0);
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 1);
    EXPECT_TRUE(pCreature->m_equippedEffects.IsEmpty());

    // A creature that still has a new object's selector takes nothing, not
    // even a first step.
    CGameSprite* pBlank = Member();
    pBlank->m_typeAI = CAIObjectType::UNSET;
    // Only the steps are cleared. The deletion count runs on through the whole test, so the blank
    // creature's effect is the third.
    log.steps.clear();
    pBlank->AddEffect(new ProbeEffect(log, "blank"), 1, 0);
    EXPECT_EQ(log.deleted, 3);
    EXPECT_TRUE(log.steps.empty());
    EXPECT_TRUE(pBlank->m_effects.IsEmpty());
    EXPECT_TRUE(pBlank->m_equippedEffects.IsEmpty());
}

// ---- Re-applying the effect lists ----

TEST_F(CurrentActionTest, ApplyingEffectsRebuildsTheStatisticsEquipmentFirst)
{
    CGameSprite* pCreature = Member();
    // m_baseStats begins at BASE_STATS_OFFSET within the statistics, so the offset of a field must
    // be reduced by that amount to give its index here.
    pCreature->m_baseStats[CGameSprite::OFS_LUCK - CGameSprite::BASE_STATS_OFFSET] = 3;
    ProbeEffect::Log& log = m_log;
    ProbeEffect* pTimed = new ProbeEffect(log, "timed");
    pTimed->m_luckBonus = 2;
    ProbeEffect* pEquipped = new ProbeEffect(log, "equipped");
    pEquipped->m_luckBonus = 1;
    // Put into the lists directly, because AddEffect would run a first step and log it. The timed
    // effect is added first, so the expected order cannot come from the order of adding.
    pCreature->m_effects.AddTail(pTimed);
    pCreature->m_equippedEffects.AddTail(pEquipped);
    // A leftover value that the rebuild must replace. The result is the base 3 plus 1 from the
    // equipment and 2 from the timed effect, 6 in all.
    pCreature->m_derivedStats.m_luck = 99;

    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"equipped", "timed"}));
    EXPECT_EQ(pCreature->m_derivedStats.m_luck, 6);
    // The bonus record starts empty on every call.
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    // Had the bonus of 3 from the first call been kept, a second 3 would join it and the luck
    // would come to 9.
    EXPECT_EQ(pCreature->m_derivedStats.m_luck, 6);
}

TEST_F(CurrentActionTest, ApplyingEffectsRepeatsAfterABaseChangeAndReportsAFailedStep)
{
    CGameSprite* pCreature = Member();
    ProbeEffect::Log& log = m_log;
    ProbeEffect* pChanging = new ProbeEffect(log, "changing");
    pChanging->m_changesBaseOnce = true;
    ProbeEffect* pFailing = new ProbeEffect(log, "failing");
    pFailing->m_result = 0;
    ProbeEffect* pFinishing = new ProbeEffect(log, "finishing");
    pFinishing->m_finishes = true;
    pCreature->m_equippedEffects.AddTail(pChanging);
    pCreature->m_effects.AddTail(pFinishing);
    pCreature->m_effects.AddTail(pFailing);

    EXPECT_EQ(pCreature->ApplyEffects(), 0);
    // The first pass runs to its end before it is repeated, even though the base change comes
    // first and one step fails. The finished effect is deleted during that pass, so the second one
    // has only two steps. The failed effect stays in its list, and its 0 becomes the result of the
    // whole call.
    EXPECT_EQ(log.steps, (std::vector<std::string>{"changing", "finishing", "failing", "changing", "failing"}));
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(Names(pCreature->m_effects), std::vector<std::string>{"failing"});
}

TEST_F(CurrentActionTest, AnEffectIsDueWhenItsDelayOrRunningTimeHasCome)
{
    struct Case {
        uint16_t timing;
        uint32_t duration;
        bool equipped;
        int due;
    };
    // For the delay timings and the running one, the duration field is compared with the game time
    // of 1000: 900 and 1000 are due, 1001 is not. TIMING_DURATION and TIMING_DELAYED_DURATION are
    // not reported here even with 10, a time long past. Both lists are searched, and the
    // dispellable flag does not hide a due effect.
    const Case cases[] = {{CGameEffect::TIMING_DELAY_DURATION, 1000, false, 1},
                          {CGameEffect::TIMING_DELAY_PERMANENT, 900, true, 1},
                          {CGameEffect::TIMING_DELAY_EQUIPPED | CGameEffect::TIMING_DISPELLABLE, 1000, false, 1},
                          {CGameEffect::TIMING_RUNNING, 1000, true, 1},
                          {CGameEffect::TIMING_DELAY_DURATION, 1001, false, 0},
                          {CGameEffect::TIMING_DURATION, 10, false, 0},
                          {CGameEffect::TIMING_DELAYED_DURATION, 10, true, 0}};
    Game().m_clock.m_gameTime = 1000;
    ProbeEffect::Log& log = m_log;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timing << " " << c.duration);
        CGameSprite* pCreature = Member();
        // With both lists empty nothing is due, so the result after the effect is added comes from
        // that effect alone.
        EXPECT_EQ(pCreature->HasDueEffects(), 0);
        (c.equipped ? pCreature->m_equippedEffects : pCreature->m_effects)
            .AddTail(new ProbeEffect(log, "e", c.timing, c.duration));
        EXPECT_EQ(pCreature->HasDueEffects(), c.due);
    }
}

TEST_F(CurrentActionTest, StepObjectsRunUntilTheyAreDoneOrAskedToStop)
{
    CGameSprite* pCreature = Member();
    int& deleted = m_stepsDeleted;
    ProbeStep* pStopped = new ProbeStep(deleted, 5);
    pStopped->stopRequested = 1;
    ProbeStep* pFinishing = new ProbeStep(deleted, 1);
    ProbeStep* pRunning = new ProbeStep(deleted, 5);
    pCreature->m_effectTimers.AddTail(pStopped);
    pCreature->m_effectTimers.AddTail(pFinishing);
    pCreature->m_effectTimers.AddTail(pRunning);

    EXPECT_EQ(pCreature->UpdateTimedEffectObjects(15), 1);
    // The two deletions are the object asked to stop and the one that finished with its first
    // step. The third has taken one step of its five and stays.
    EXPECT_EQ(deleted, 2);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_EQ(pCreature->m_effectTimers.GetHead(), pRunning);
    EXPECT_EQ(pRunning->m_elapsed, std::vector<int32_t>{15});

    // Setting the flag removes nothing by itself; the object goes at the next update. After that
    // call pRunning is dangling, so only the counter and the list are checked.
    pRunning->stopRequested = 1;
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
}

} // namespace
