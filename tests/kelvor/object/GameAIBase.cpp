// The scriptable object base: construction, the queue operations, scripts by
// level, targets by type, text colours, the area script runner's creation
// and the helpers of the actions.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"

#include "ScriptObjectTest.h"

#include "fixtures/TwoDaWriter.h"

namespace {

// Gives the tests a fixed experience table, so the expected answers of the level walk near the end
// can be worked out by hand.
class GameAIBaseTest : public ScriptObjectTest {
protected:
    // Fighters need (level - 1) x 1000 experience.
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        // Both vectors get 20 entries in step: column "1" holds 0, column "3" holds 2000 and
        // column "20" holds 19000. They must stay the same length, because each experience value
        // belongs to the level at the same index.
        std::vector<std::string> columns, fighter;
        for (int i = 1; i <= 20; ++i) {
            columns.push_back(std::to_string(i));
            fighter.push_back(std::to_string((i - 1) * 1000));
        }
        return {{"XPLEVEL.2da", fixtures::TwoDaWriter("0").Columns(columns).Row("FIGHTER", fighter).Text()}};
    }
};

TEST_F(GameAIBaseTest, ANewObjectWaitsWithTriggerFiftyFour)
{
    CGameAIBase object;
    EXPECT_EQ(object.GetObjectType(), CGameObject::TYPE_AIBASE);
    ASSERT_EQ(object.m_pendingTriggers.GetCount(), 1);
    EXPECT_EQ(object.m_pendingTriggers.GetHead()->m_id, 54);
    EXPECT_EQ(object.m_pendingTriggers.GetHead()->m_int1, 0);
    for (int i = 0; i <= 10; ++i)
        EXPECT_TRUE(object.m_recordedObjects[i] == CAIObjectType::NOTHING) << i;
    // The last two slots start with EMPTY instead of NOTHING, so the loop above must stop at index
    // 10.
    EXPECT_TRUE(object.m_recordedObjects[11] == CAIObjectType::EMPTY);
    EXPECT_TRUE(object.m_recordedObjects[12] == CAIObjectType::EMPTY);
    // The starting count is checked only as a range, 0 to 119, so the test does not depend on one
    // exact value.
    EXPECT_GE(object.m_skippedPasses, 0);
    EXPECT_LT(object.m_skippedPasses, 120);
    EXPECT_EQ(object.m_curAction.m_id, 0);
    EXPECT_EQ(object.m_runningResponseBlock, -1);
    EXPECT_EQ(object.m_firstForceFlag, 1);
}

TEST_F(GameAIBaseTest, InsertLeadsAndAddFollows)
{
    CGameAIBase object;
    // The queue goes from 10 to 10, 11 and then to 12, 10, 11. The second insertion has to land in
    // front of the first one, not just in front of the added action.
    object.InsertAction(Action(10, 0));
    object.AddAction(Action(11, 0));
    object.InsertAction(Action(12, 0));
    ASSERT_EQ(object.m_actionQueue.GetCount(), 3);
    EXPECT_EQ(object.m_actionQueue.GetHead()->m_id, 12);
    EXPECT_EQ(object.m_actionQueue.GetTail()->m_id, 11);
}

TEST_F(GameAIBaseTest, ClearActionsRecordsTheTriggersBeforeDroppingEverything)
{
    CGameAreaScriptRunner& runner = NewRunner();
    const CAIObjectType caller(255, 2, 3, 4);
    runner.AddTrigger(CScriptTrigger(6, caller, 0));   // slot 1
    runner.AddTrigger(CScriptTrigger(3, caller, 0));   // slot 6
    runner.AddAction(Action(10, 0));
    // The current action and the response block are set by hand, since nothing is executed here.
    // Both must differ from their idle values, 0 and -1, or the checks below would pass without
    // any clearing.
    runner.m_curAction = Action(11, 0);
    runner.m_runningResponseBlock = 2;
    runner.ClearActions(FALSE);
    EXPECT_TRUE(runner.m_actionQueue.IsEmpty());
    EXPECT_TRUE(runner.m_pendingTriggers.IsEmpty());
    EXPECT_EQ(runner.m_curAction.m_id, 0);
    EXPECT_EQ(runner.m_runningResponseBlock, -1);
    // The pending list is already empty at this point, so the recorded slots are the only trace
    // that the triggers were handled before they were dropped. Slot 0 keeps NOTHING because no
    // trigger with id 2 was queued.
    EXPECT_TRUE(runner.m_recordedObjects[1] == caller);
    EXPECT_TRUE(runner.m_recordedObjects[6] == caller);
    EXPECT_TRUE(runner.m_recordedObjects[0] == CAIObjectType::NOTHING);
}

TEST_F(GameAIBaseTest, PendingTriggersFillTheirRecordedSlotsOnce)
{
    CGameAreaScriptRunner& runner = NewRunner();
    const CAIObjectType a(255, 1);
    const CAIObjectType b(255, 2);
    struct Case {
        int16_t id;
        int slot;
    };
    const Case cases[] = {{2, 0}, {6, 1}, {32, 5}, {3, 6}, {7, 9}, {47, 10}};
    // Each trigger carries a different number, 40 plus its slot, so the value remembered
    // afterwards tells which trigger supplied it. Trigger 32 fills slot 5 and therefore carries
    // 45.
    for (const Case& c : cases)
        runner.AddTrigger(CScriptTrigger(c.id, a, 40 + c.slot));
    runner.ProcessPendingTriggers();
    for (const Case& c : cases)
        EXPECT_TRUE(runner.m_recordedObjects[c.slot] == a) << c.id;
    EXPECT_EQ(runner.m_lastEventValue, 45);   // trigger 32 came last
    // Marked triggers are not recorded again.
    runner.m_recordedObjects[1] = b;
    // Slot 1 was filled from trigger 6 with selector a. Overwriting it with b makes a second
    // recording visible, because handling that trigger again would put a back.
    runner.ProcessPendingTriggers();
    EXPECT_TRUE(runner.m_recordedObjects[1] == b);
}

TEST_F(GameAIBaseTest, ScriptLevelsAddressSlots)
{
    CGameAIBase object;
    auto* pFirst = new CCompiledScript;
    // For the levels accepted in this test the slot is the level minus one: level 4 goes to index
    // 3 and level 7 to index 6.
    object.SetScript(4, pFirst);
    EXPECT_EQ(object.m_scripts[3], pFirst);
    object.SetScript(3, new CCompiledScript);    // no slot: deleted
    object.SetScript(8, new CCompiledScript);
    object.SetScript(-1, new CCompiledScript);
    // The sweep over every slot shows that the three refused levels did not end up in a
    // neighbouring slot and that the script of level 4 is still in place.
    for (int i = 0; i < CGameAIBase::SCRIPT_SLOT_COUNT; ++i)
        EXPECT_EQ(object.m_scripts[i] != nullptr, i == 3) << i;
    auto* pSecond = new CCompiledScript;
    // Setting an occupied level replaces its script. The test does not use pFirst after this call.
    object.SetScript(4, pSecond);
    EXPECT_EQ(object.m_scripts[3], pSecond);
    object.SetScript(7, new CCompiledScript);
    EXPECT_NE(object.m_scripts[6], nullptr);
}

TEST_F(GameAIBaseTest, ScriptableKindsAreTheOddTypes)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        uint8_t type;
        uint8_t wanted;
        bool found;
    };
    // Wanted type 1 acts as a group and accepts the odd types 33 and 65 but not the even 16 and
    // 48. Wanted type 0 accepts even 16, and other values need an exact match, so 33 does not
    // satisfy 65 although both are odd.
    const Case cases[] = {
        {33, 1, true}, {65, 1, true}, {16, 1, false}, {48, 1, false},
        {16, 0, true}, {48, 48, true}, {33, 65, false},
    };
    for (const Case& c : cases) {
        // The object's class follows the low bit of its type: odd types are built as CGameAIBase
        // and even ones as plain CGameObject. A found scriptable target is then really of the
        // scriptable class.
        CGameObject& target = c.type & 1 ? static_cast<CGameObject&>(Register(new CGameAIBase, c.type))
                                         : Register(new CGameObject, c.type);
        CGameObject* pFound = runner.GetActionTarget(Bound(target), c.wanted);
        EXPECT_EQ(pFound == &target, c.found) << int(c.type) << " " << int(c.wanted);
        // A found target comes back with a share held for the caller, who must release it. A
        // failed search must leave no share behind, which the count of 0 below checks for both
        // outcomes.
        if (pFound != nullptr)
            Registry().ReleaseShare(pFound->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
        EXPECT_EQ(SharesHeld(), 0);
    }
}

TEST_F(GameAIBaseTest, TextColourByAllegiance)
{
    CGameAIBase object;
    struct Case {
        uint8_t allegiance;
        DWORD colour;
    };
    // Between 0 and 128 each channel is interpolated and rounded down. At 64, red is 0xFF / 2 =
    // 0x7F, green is (0x80 + 0xFF) / 2 = 0xBF and blue is 0x40 / 2 = 0x20. Allegiance 127 has a
    // colour of its own that does not lie on this ramp.
    const Case cases[] = {
        {127, 0x00C66473},
        {0, 0x00008000},
        {64, 0x007FBF20},    // halfway from green to yellow
        {128, 0x00FFFF40},
        {255, 0x002000FF},
    };
    for (const Case& c : cases) {
        object.m_typeAI.m_allegiance = c.allegiance;
        EXPECT_EQ(object.GetTextColor(nullptr), c.colour) << int(c.allegiance);
    }
    // The allegiance is still 255 from the last case, which alone would give 0x002000FF. A text
    // colour that has been set takes precedence, and the optional out parameter receives the same
    // value as the return.
    object.m_textColor = 0x00123456;
    DWORD out = 0;
    EXPECT_EQ(object.GetTextColor(&out), 0x00123456u);
    EXPECT_EQ(out, 0x00123456u);
}

TEST_F(GameAIBaseTest, TheRunnerIsCreatedRegisteredOrNotAtAll)
{
    CGameAreaScriptRunner* pRunner = CGameAreaScriptRunner::Create();
    ASSERT_NE(pRunner, nullptr);
    CGameObject* pObject = nullptr;
    ASSERT_EQ(Registry().GetShareFast(pRunner->GetId(), &pObject), CGameObjectRegistry::kDone);
    EXPECT_EQ(pObject, pRunner);
    // The id exists only once the object is registered, so the selector's instance must be filled
    // in after that step for the two to match.
    EXPECT_EQ(pRunner->GetAIType().m_instanceId, pRunner->GetId());
    DWORD nRef = 0;
    EXPECT_TRUE(pRunner->CanSaveGame(nRef));
    EXPECT_EQ(nRef, 0xFFFFFFFFu);
    EXPECT_TRUE(pRunner->SkipTime(4500));

    Registry().m_checkCounter = CGameObjectRegistry::kMaxCheck;   // the registry refuses
    EXPECT_EQ(CGameAreaScriptRunner::Create(), nullptr);
}

TEST_F(GameAIBaseTest, RemovalFromTheAreaEndsAScriptableObject)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The id is copied first because the object is no longer available through the registry after
    // the removal, and the lookup below needs the number.
    const int32_t nId = runner.GetId();
    runner.RemoveFromArea();
    CGameObject* pObject = nullptr;
    EXPECT_NE(Registry().GetShareFast(nId, &pObject), CGameObjectRegistry::kDone);
    EXPECT_EQ(m_area->pendingRemove[CGameObject::LIST_SORTED].GetCount(), 1);
}

TEST_F(GameAIBaseTest, SkippedTimeRunsTheTimers)
{
    CGameAIBase object;
    auto* pTimer = new CScriptTimer;
    pTimer->m_secondsLeft = 60;
    pTimer->m_timerId = 3;
    object.m_timers.AddTail(pTimer);
    // Fifteen units make one second, and 899 / 15 gives 59 whole seconds, so one second is left.
    // The single pending trigger is the one every new object starts with, not the timer's.
    EXPECT_TRUE(object.SkipTime(899));    // 59 seconds
    EXPECT_EQ(object.m_pendingTriggers.GetCount(), 1);
    // The last second runs out here. The timer leaves the list and queues trigger 34, which
    // carries the timer id 3 as its first integer.
    EXPECT_TRUE(object.SkipTime(15));
    ASSERT_EQ(object.m_pendingTriggers.GetCount(), 2);
    EXPECT_EQ(object.m_pendingTriggers.GetTail()->m_id, 34);
    EXPECT_EQ(object.m_pendingTriggers.GetTail()->m_int1, 3);
    EXPECT_TRUE(object.m_timers.IsEmpty());
}

TEST_F(GameAIBaseTest, DialogActionOfAnObjectWithoutDialogue)
{
    CGameAIBase object;
    // The action starts with nonzero values, so the checks prove that the call overwrites its
    // output even when there is no dialogue to give.
    CScriptAction out = Action(5, 5);
    EXPECT_EQ(object.GetDialogAction(out), 0);
    EXPECT_EQ(out.m_id, 0);
    EXPECT_EQ(out.m_point.x, -1);
    EXPECT_EQ(out.m_point.y, -1);
    EXPECT_EQ(out.m_int2, -1);
    EXPECT_EQ(out.m_int1, 0);
}

TEST_F(GameAIBaseTest, LevelChangeExperienceStepsWhileTheExperienceReaches)
{
    struct Case {
        uint8_t cls;
        int32_t level, experience, delta, answer;
    };
    // Class 2 reads the FIGHTER row. In the fourth case 500 does not reach the 2000 of level 3, so
    // the walk up stops at once. The class 7 cases would never stop if every missing level counted
    // as 0: experience 0 reaches 0 on each step up, and -5 stays below it on each step down.
    const Case cases[] = {
        {2, 3, 99999, 0, 2000},   // no step: the experience of level 3
        {2, 2, 3500, 1, 4000},    // levels 3 and 4 reached; level 5 needs 4000
        {2, 5, 1500, -1, 1000},   // down to level 3, whose level below needs 1000
        {2, 2, 500, 1, 2000},
        {7, 1, 0, 1, 0},          // no table for the class: the walk ends
        {7, 1, -5, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLevelChangeExperience(c.cls, c.level, c.experience, c.delta), c.answer)
            << int(c.cls) << " " << c.level << " " << c.experience << " " << c.delta;
}

TEST(ActionHelpers, BoundedChangeAndSearchCells)
{
    struct Case {
        uint16_t value;
        int32_t amount, minimum, maximum, mode;
        uint16_t result;
    };
    // The sum must be bounded before it is stored in 16 unsigned bits: 10 - 20 is -10, which would
    // otherwise wrap to 65526 instead of giving 0.
    const Case cases[] = {
        {10, -20, 5, 50, 3, 5},    // set below the minimum
        {10, 60, 5, 50, 3, 50},
        {10, 7, 0, 100, 3, 7},
        {10, 7, 0, 100, 0, 17},    // any other mode adds
        {10, -20, 0, 100, 1, 0},
        {90, 20, 0, 100, 2, 100},
    };
    for (const Case& c : cases) {
        uint16_t value = c.value;
        ApplyBoundedChange(value, c.amount, c.minimum, c.maximum, c.mode);
        EXPECT_EQ(value, c.result) << c.amount << " mode " << c.mode;
    }
    // A search cell is 16 wide and 12 high, and the division drops the remainder: 47 / 16 is 2 and
    // 25 / 12 is 2. The way back gives the cell's corner, (32, 24), so a round trip does not
    // restore the original point.
    const POINT cell = PointToSearchCell(47, 25);
    EXPECT_EQ(cell.x, 2);
    EXPECT_EQ(cell.y, 2);
    const POINT point = SearchCellToPoint(2, 2);
    EXPECT_EQ(point.x, 32);
    EXPECT_EQ(point.y, 24);
}

} // namespace
