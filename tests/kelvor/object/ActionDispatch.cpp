// The action dispatch of a scriptable object that is not a creature: the
// pre-step of id 178, the dispatch's own cases, the error path, and that no
// hold outlives a call.
#include "object/CGameAIBase.h"

#include "ScriptObjectTest.h"

namespace {

class ActionDispatchTest : public ScriptObjectTest {
protected:
    int16_t Execute(CGameAIBase& object, int16_t id)
    {
        object.m_curAction = Action(id, 0);
        const int16_t nResult = object.ExecuteAction();
        EXPECT_EQ(SharesHeld(), 0) << id;
        return nResult;
    }
};

TEST_F(ActionDispatchTest, OwnCasesErrorPathAndUnwiredIds)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        int16_t id;
        int16_t result;
    };
    const Case cases[] = {
        {0, 2}, {1, -2}, {36, -2}, {287, -2},   // the dispatch's own cases
        {-1, -2}, {313, -2}, {32767, -2},       // outside the table
        {7, -2}, {31, -2}, {143, -2},   // bodies not wired here
        {2, -2}, {310, -2},                      // ids without a body here
    };
    for (const Case& c : cases)
        EXPECT_EQ(Execute(runner, c.id), c.result) << c.id;
}

TEST_F(ActionDispatchTest, NextActionGoesOnAtOnce)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // With nothing queued the empty action becomes current: idle.
    EXPECT_EQ(Execute(runner, 178), 2);
    EXPECT_EQ(runner.m_curAction.m_id, 0);

    // A second 178 is made current and done; the action after it waits.
    runner.AddAction(Action(178, 0));
    runner.AddAction(Action(1, 5));
    EXPECT_EQ(Execute(runner, 178), -1);
    EXPECT_EQ(runner.m_curAction.m_id, 178);
    ASSERT_EQ(runner.m_actionQueue.GetCount(), 1);
    EXPECT_EQ(runner.m_actionQueue.GetHead()->m_id, 1);

    // The action that comes up runs in the same call.
    EXPECT_EQ(runner.ExecuteAction(), -2);
    EXPECT_EQ(runner.m_curAction.m_id, 1);
    EXPECT_EQ(runner.m_curAction.m_int1, 5);
    EXPECT_TRUE(runner.m_actionQueue.IsEmpty());
}

TEST_F(ActionDispatchTest, ResultsDriveTheCurrentAction)
{
    CGameAreaScriptRunner& runner = NewRunner();
    runner.AddAction(Action(1, 0));
    runner.AddAction(Action(36, 0));
    runner.SetCurrentAction(Action(0, 0));
    // Idle (2) keeps the action and counts its ticks.
    runner.ProcessCurrentAction();
    EXPECT_EQ(runner.m_curAction.m_id, 0);
    EXPECT_EQ(runner.m_actionTicks, 1);
    // A failed action (-2) makes way for the next one.
    runner.SetCurrentAction(Action(287, 0));
    runner.m_runningResponseBlock = 3;
    runner.ProcessCurrentAction();
    EXPECT_EQ(runner.m_curAction.m_id, 1);
    EXPECT_EQ(runner.m_runningResponseBlock, 3);
    runner.ProcessCurrentAction();
    EXPECT_EQ(runner.m_curAction.m_id, 36);
    // The queue runs dry: no response runs any more.
    runner.ProcessCurrentAction();
    EXPECT_EQ(runner.m_curAction.m_id, 0);
    EXPECT_EQ(runner.m_runningResponseNumber, -1);
    EXPECT_EQ(runner.m_runningResponseBlock, -1);
    EXPECT_EQ(runner.m_runningResponseSlot, -1);
}

} // namespace
