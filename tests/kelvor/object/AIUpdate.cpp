// The turn of a scriptable object: when its scripts run, the order of its
// script slots, the party-scripts switch, timers, forwarded actions and the
// actions a dialogue response runs at once.
#include "object/CGameAIBase.h"

#include "ScriptObjectTest.h"

#include <map>

namespace {

// A scriptable object that answers its status triggers from a table and
// whose actions answer a chosen result; both are counted.
class ProbeObject : public CGameAIBase {
public:
    // An id missing from the table reads as 0, since operator[] inserts a zero entry, so a
    // condition on it fails until a test sets an answer. The count shows whether a script was
    // evaluated at all, even when its condition did not hold.
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override
    {
        ++m_statusAsked;
        return m_answers[trigger.m_id];
    }
    int16_t ExecuteAction() override
    {
        ++m_executed;
        return m_result;
    }
    std::map<int16_t, int32_t> m_answers;
    int m_statusAsked = 0;
    int m_executed = 0;
    int16_t m_result = ACTION_NORMAL;
};

// Triggers with these ids are answered by the probe's table, unlike 54 and 77, which the tests
// deal with as pending triggers in the object's list.
constexpr int16_t kStatus1 = 0x4001;
constexpr int16_t kStatus3 = 0x4003;

class AIUpdateTest : public ScriptObjectTest {
protected:
    // Only action 5 is listed as instant, so 60, 61 and 200 in the dialogue test are ordinary
    // actions.
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        return {{"INSTANT.ids", "IDS V1.0\r\n5 X\r\n"}};
    }
    // The new object starts with an empty trigger list, so that a test can check an exact count of
    // pending triggers after adding its own. RemoveHead only unlinks the entry, hence the delete.
    ProbeObject& NewProbe()
    {
        auto& probe = Register(new ProbeObject, CGameObject::TYPE_AIBASE);
        while (!probe.m_pendingTriggers.IsEmpty())   // trigger 54 is not wanted here
            delete probe.m_pendingTriggers.RemoveHead();
        return probe;
    }
    // A script of one block: a condition of the given triggers (none: it
    // always holds) and one response of weight 1 with actions of these ids.
    static CCompiledScript* Script(const std::vector<int16_t>& triggerIds, const std::vector<int16_t>& actionIds)
    {
        auto* pScript = new CCompiledScript;
        auto* pBlock = new CScriptConditionResponse;
        for (int16_t id : triggerIds)
            pBlock->m_condition.m_triggers.AddTail(new CScriptTrigger(id, 0));
        auto* pResponse = new CScriptResponse;
        pResponse->m_weight = 1;
        for (int16_t id : actionIds)
            pResponse->m_actions.AddTail(new CScriptAction(Action(id, 0)));
        pBlock->m_responseSet.m_responses.AddTail(pResponse);
        // The block is built by hand, so the total has to be set to match the sum of the weights.
        // With one response of weight 1 out of 1, the choice cannot vary between runs.
        pBlock->m_responseSet.m_totalWeight = 1;
        pScript->m_blocks.AddTail(pBlock);
        return pScript;
    }
    // Lists the waiting actions from head to tail without taking them; the current action is not
    // among them.
    static std::vector<int16_t> QueueIds(CGameAIBase& object)
    {
        std::vector<int16_t> ids;
        for (POSITION pos = object.m_actionQueue.GetHeadPosition(); pos != nullptr;)
            ids.push_back(object.m_actionQueue.GetNext(pos)->m_id);
        return ids;
    }
    void StartClock() { m_game->m_clock.m_running = 1; }
};

TEST_F(AIUpdateTest, TheFirstScriptPassSeesTriggerFiftyFour)
{
    CGameAreaScriptRunner& runner = NewRunner();
    runner.SetScript(7, Script({54}, {30}));
    runner.AIUpdate();   // the first force flag makes it a script pass
    EXPECT_EQ(runner.m_curAction.m_id, 30);
    // The script set under number 7 is expected to report 6 here, whereas slots 0 and 2 report
    // their own numbers in the later tests.
    EXPECT_EQ(runner.m_runningResponseSlot, 6);
    EXPECT_TRUE(runner.m_pendingTriggers.IsEmpty());
    EXPECT_EQ(runner.m_firstForceFlag, 0);
}

TEST_F(AIUpdateTest, IdleObjectsRunScriptsEveryPassBusyOnesAfter120Skips)
{
    StartClock();
    ProbeObject& probe = NewProbe();
    probe.SetScript(0, Script({kStatus1}, {31}));
    // With the first flag cleared, the second one alone makes each update below a script pass,
    // whatever the object's turn in sixteen.
    probe.m_firstForceFlag = 0;
    probe.m_skippedPasses = 0;
    for (int pass = 1; pass <= 3; ++pass) {
        probe.m_secondForceFlag = 1;
        probe.AIUpdate();
        EXPECT_EQ(probe.m_statusAsked, pass);
        EXPECT_EQ(probe.m_skippedPasses, 0);
    }
    // The probe's default result, ACTION_NORMAL, keeps this action current through the following
    // updates, so the object stays busy.
    probe.m_curAction = Action(31, 0);   // busy from now on
    const int nAsked = probe.m_statusAsked;
    for (int pass = 1; pass <= 120; ++pass) {
        probe.m_secondForceFlag = 1;
        probe.AIUpdate();
    }
    EXPECT_EQ(probe.m_statusAsked, nAsked);
    EXPECT_EQ(probe.m_skippedPasses, 120);
    // The limit is exact: 120 busy passes are skipped, and the 121st evaluates the script and
    // resets the skip count.
    probe.m_secondForceFlag = 1;
    probe.AIUpdate();
    EXPECT_EQ(probe.m_statusAsked, nAsked + 1);
    EXPECT_EQ(probe.m_skippedPasses, 0);
    // Skipped passes count too: 3 idle, 120 skipped and 1 run make 124.
    EXPECT_EQ(probe.m_scriptPassCounter, 124);
}

TEST_F(AIUpdateTest, ScriptsAreConsideredOnOneUpdateInSixteenAndTimersAdvanceOnOneInFifteen)
{
    StartClock();
    ProbeObject& probe = NewProbe();
    probe.m_firstForceFlag = 0;
    auto* pTimer = new CScriptTimer;
    pTimer->m_secondsLeft = 2;
    pTimer->m_timerId = 9;
    probe.m_timers.AddTail(pTimer);
    for (int i = 0; i < 30; ++i)
        probe.AIUpdate();
    EXPECT_EQ(probe.m_aiUpdateCounter, 30u);
    int nPasses = 0;
    // An object's turn comes when its update counter and its id leave the same remainder by 16,
    // which spreads objects over different updates. With an id of remainder 3 the passes fall on
    // updates 3 and 19; remainders 0 and 15 come up only once in 30.
    for (uint32_t c = 1; c <= 30; ++c)
        nPasses += c % 16 == static_cast<uint32_t>(probe.GetId()) % 16;
    EXPECT_EQ(probe.m_scriptPassCounter, nPasses);
    // Two timer steps in 30 updates: the timer of 2 seconds ran out.
    EXPECT_TRUE(probe.m_timers.IsEmpty());
    // Stopped clock: nothing counts.
    m_game->m_clock.m_running = 0;
    probe.AIUpdate();
    EXPECT_EQ(probe.m_aiUpdateCounter, 30u);
}

TEST_F(AIUpdateTest, TimersRaiseTriggerThirtyFourOnTheirLastStep)
{
    CGameAIBase object;
    while (!object.m_pendingTriggers.IsEmpty())
        delete object.m_pendingTriggers.RemoveHead();
    auto* pTimer = new CScriptTimer;
    pTimer->m_secondsLeft = 2;
    pTimer->m_timerId = 4;
    object.m_timers.AddTail(pTimer);
    // The first step takes the timer from 2 to 1 and raises nothing; the second reaches 0, raises
    // trigger 34 with the timer's id as its first number and removes the timer.
    object.AdvanceTimers(1);
    EXPECT_TRUE(object.m_pendingTriggers.IsEmpty());
    object.AdvanceTimers(1);
    ASSERT_EQ(object.m_pendingTriggers.GetCount(), 1);
    EXPECT_EQ(object.m_pendingTriggers.GetHead()->m_id, 34);
    EXPECT_EQ(object.m_pendingTriggers.GetHead()->m_int1, 4);
    EXPECT_TRUE(object.m_timers.IsEmpty());
}

TEST_F(AIUpdateTest, LaterSlotsAnswerOnlyWhenEarlierOnesGaveNothing)
{
    ProbeObject& probe = NewProbe();
    probe.SetScript(0, Script({kStatus1}, {40}));
    probe.SetScript(1, new CCompiledScript);    // no blocks: skipped
    probe.SetScript(2, Script({kStatus3}, {42}));
    // This script has no condition and would always answer, so its action 43 staying out of the
    // queue shows that the search ended at slot 2.
    probe.SetScript(4, Script({}, {43}));
    probe.m_answers[kStatus3] = 1;
    probe.AddTrigger(CScriptTrigger(77, 0));
    probe.ProcessScripts();
    EXPECT_EQ(QueueIds(probe), (std::vector<int16_t>{42}));
    EXPECT_EQ(probe.m_runningResponseSlot, 2);
    EXPECT_TRUE(probe.m_pendingTriggers.IsEmpty());

    // Slot 0 first; the same block of the same slot does not queue again
    // while it runs.
    probe.m_answers[kStatus1] = 1;
    probe.ProcessScripts();
    // The earlier slot's response replaces the waiting action 42 instead of queueing behind it.
    EXPECT_EQ(QueueIds(probe), (std::vector<int16_t>{40}));
    EXPECT_EQ(probe.m_runningResponseSlot, 0);
    // Marks the queued action. Had the block been queued afresh, a new action with 0 in this field
    // would stand here.
    probe.m_actionQueue.GetHead()->m_int1 = 99;
    probe.ProcessScripts();
    ASSERT_EQ(QueueIds(probe), (std::vector<int16_t>{40}));
    EXPECT_EQ(probe.m_actionQueue.GetHead()->m_int1, 99);

    // Nothing fires: the triggers are consumed all the same.
    probe.m_answers.clear();
    // Slot 4 always holds, so it must be emptied before a pass can end with no answer.
    probe.SetScript(4, nullptr);
    probe.AddTrigger(CScriptTrigger(77, 0));
    probe.ProcessScripts();
    EXPECT_TRUE(probe.m_pendingTriggers.IsEmpty());

    // Suspended scripts do nothing.
    probe.m_scriptsHeld = 1;
    probe.AddTrigger(CScriptTrigger(77, 0));
    probe.ProcessScripts();
    EXPECT_EQ(probe.m_pendingTriggers.GetCount(), 1);
}

TEST_F(AIUpdateTest, PartyMembersWithoutPartyScriptsRunOnlySlotZero)
{
    ProbeObject& probe = NewProbe();
    m_game->m_partyIds[0] = probe.GetId();
    m_game->m_partyCount = 1;
    m_game->m_partyScriptsSwitch = 0;
    probe.SetScript(0, Script({kStatus1}, {40}));
    probe.SetScript(1, Script({}, {41}));
    probe.AddTrigger(CScriptTrigger(77, 0));
    probe.ProcessScripts();
    // Slot 1 would always answer, so the empty queue shows that it was not run. Unlike in the
    // previous test, a pass without an answer leaves the trigger pending.
    EXPECT_TRUE(probe.m_actionQueue.IsEmpty());
    EXPECT_EQ(probe.m_pendingTriggers.GetCount(), 1);   // kept for slot 0

    probe.m_answers[kStatus1] = 1;
    probe.ProcessScripts();
    EXPECT_EQ(QueueIds(probe), (std::vector<int16_t>{40}));
    EXPECT_TRUE(probe.m_pendingTriggers.IsEmpty());

    // With the switch on, the other slots answer again.
    m_game->m_partyScriptsSwitch = 1;
    probe.m_answers.clear();
    probe.ProcessScripts();
    EXPECT_EQ(QueueIds(probe), (std::vector<int16_t>{41}));
    // The party list belongs to the game and not to the probe, so the membership is undone here.
    m_game->m_partyIds[0] = -1;
    m_game->m_partyCount = 0;
}

TEST_F(AIUpdateTest, AnActionForAnotherObjectTravelsAsAMessage)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CAIObjectType performer = CAIObjectType::EMPTY;
    const uint8_t myself[CAIObjectType::SPECIAL_CASE_COUNT] = {1, 0, 0, 0, 0};
    performer.SetSpecialCases(myself);
    CScriptAction forwarded = Action(30, 7);
    // A performer other than EMPTY is what sends the action out as a message; action 31 has none
    // and is handed back directly.
    forwarded.m_selector1 = performer;
    runner.AddAction(forwarded);
    runner.AddAction(Action(31, 0));
    CScriptAction next;
    // One call does both: it forwards action 30, goes on to the next entry and returns 31, leaving
    // the queue empty.
    runner.GetNextAction(next);
    EXPECT_EQ(next.m_id, 31);
    EXPECT_TRUE(runner.m_actionQueue.IsEmpty());
    const auto messages = Queued<CMessageAddAction>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->m_action.m_id, 30);
    EXPECT_EQ(messages[0]->m_action.m_int1, 7);
    // The copy in the message has its performer cleared, so it no longer asks to be forwarded, and
    // the lowest run flag is set on it.
    EXPECT_TRUE(messages[0]->m_action.m_selector1 == CAIObjectType::EMPTY);
    EXPECT_EQ(messages[0]->m_action.m_runFlags & 1u, 1u);

    // The queue held: nothing is taken.
    runner.AddAction(Action(32, 0));
    runner.m_flags |= CGameAIBase::FLAG_QUEUE_HELD;
    runner.GetNextAction(next);
    // The result is overwritten with an empty action, so the 31 from the earlier call does not
    // linger.
    EXPECT_EQ(next.m_id, 0);
    EXPECT_EQ(runner.m_actionQueue.GetCount(), 1);
}

TEST_F(AIUpdateTest, ADialogueResponseLeadsWithItsInstantActions)
{
    CGameAreaScriptRunner& runner = NewRunner();
    runner.AddAction(Action(60, 0));
    CScriptResponse response;
    // The position counts from 0, so 2 picks action 200. Of the response, the instant action 5 and
    // the chosen 200 go ahead of the waiting 60, while 61 is neither and is left out.
    response.m_chosenPosition = 2;
    response.m_blockNumber = 3;
    response.m_scriptSlot = 1;
    for (int16_t id : {5, 61, 200})
        response.m_actions.AddTail(new CScriptAction(Action(id, 0)));
    runner.InsertResponseActions(response);
    EXPECT_EQ(QueueIds(runner), (std::vector<int16_t>{5, 200, 60}));
    EXPECT_EQ(runner.m_runningResponseBlock, 3);
    EXPECT_EQ(runner.m_orderGiven, 1);

    // The instant one runs now; the others wait at the end of the queue.
    EXPECT_EQ(runner.ExecuteInstantActions(), 1);
    EXPECT_EQ(runner.m_curAction.m_id, 0);
    EXPECT_EQ(QueueIds(runner), (std::vector<int16_t>{60, 200}));
}

TEST_F(AIUpdateTest, InterruptibleActionsGiveWayToANewResponse)
{
    ProbeObject& probe = NewProbe();
    probe.m_curAction = Action(70, 0);
    probe.AddAction(Action(71, 0));
    probe.m_result = CGameAIBase::ACTION_INTERRUPTABLE;
    // An interruptible result alone does not end the action: without a new order 70 stays current
    // and its tick count rises to 1.
    probe.ProcessCurrentAction();
    EXPECT_EQ(probe.m_curAction.m_id, 70);
    EXPECT_EQ(probe.m_actionTicks, 1);
    // With an order given, the same result lets 71 take over from the queue, and the flag is
    // cleared so that it interrupts only once.
    probe.m_orderGiven = 1;
    probe.ProcessCurrentAction();
    EXPECT_EQ(probe.m_curAction.m_id, 71);
    EXPECT_EQ(probe.m_orderGiven, 0);
    probe.m_result = CGameAIBase::ACTION_STOPPED;
    probe.ProcessCurrentAction();
    // A stopped action is dropped, and with the queue now empty the current action falls back to
    // id 0.
    EXPECT_EQ(probe.m_curAction.m_id, 0);
}

} // namespace
