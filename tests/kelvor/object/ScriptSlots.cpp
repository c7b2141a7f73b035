// Script levels, timers and waits of a scriptable object: loading a
// compiled script into its own or another object's level, starting and
// renewing timers (also at a random time), and the waits, which count turns
// and give way at once while the game is paused.
#include "object/CGameAIBase.h"

#include "fixtures/CompiledScriptWriter.h"
#include "ScriptObjectTest.h"

#include <climits>

namespace {

class ScriptSlotsTest : public ScriptObjectTest {
protected:
    // The results of a fresh action's turns, driven as the object's turn
    // drives them, until it ends or after limit turns.
    std::vector<int16_t> Turns(CGameAIBase& object, const CScriptAction& action, int limit = 100)
    {
        object.SetCurrentAction(action);
        std::vector<int16_t> results;
        for (int i = 0; i < limit; ++i) {
            const int16_t nResult = object.ExecuteAction();
            results.push_back(nResult);
            if (nResult < 0)
                break;
            ++object.m_actionTicks;
        }
        return results;
    }
    static CScriptAction Action2(int16_t id, int32_t int1, int32_t int2, int32_t int3 = 0)
    {
        CScriptAction action = Action(id, int1);
        action.m_int2 = int2;
        action.m_int3 = int3;
        return action;
    }
    static std::vector<int16_t> Expected(int running, int16_t last = -1)
    {
        std::vector<int16_t> results(static_cast<size_t>(running), 1);
        results.push_back(last);
        return results;
    }
    const CScriptTimer* Timer(CGameAIBase& object, uint8_t id)
    {
        for (POSITION pos = object.m_timers.GetHeadPosition(); pos != nullptr;) {
            const CScriptTimer* pTimer = object.m_timers.GetNext(pos);
            if (pTimer->m_timerId == id)
                return pTimer;
        }
        return nullptr;
    }
};

TEST_F(ScriptSlotsTest, WaitsCountTheirTurns)
{
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Turns(runner, Action(63, 2)), Expected(29));   // 30 ticks
    EXPECT_EQ(Turns(runner, Action(63, 0)), Expected(0));
    EXPECT_EQ(Turns(runner, Action(63, -3)), Expected(0));
    EXPECT_EQ(Turns(runner, Action(83, 5)), Expected(4));
    EXPECT_EQ(Turns(runner, Action(83, 0)), Expected(0));
    // Extreme counts neither wrap round into a long wait nor overflow.
    EXPECT_EQ(Turns(runner, Action(63, INT_MIN)), Expected(0));
    EXPECT_EQ(Turns(runner, Action(83, INT_MIN)), Expected(0));
    runner.SetCurrentAction(Action(63, INT_MAX));
    EXPECT_EQ(runner.ExecuteAction(), 1);
    EXPECT_EQ(runner.m_curAction.m_int1, INT_MAX);
}

TEST_F(ScriptSlotsTest, AWaitMayBeInterruptedByANewResponse)
{
    CGameAreaScriptRunner& runner = NewRunner();
    runner.SetCurrentAction(Action(63, 10));
    runner.AddAction(Action(36, 0));
    runner.ProcessCurrentAction();
    EXPECT_EQ(runner.m_curAction.m_id, 63);
    runner.m_orderGiven = 1;
    runner.ProcessCurrentAction();
    EXPECT_EQ(runner.m_curAction.m_id, 36);
}

TEST_F(ScriptSlotsTest, WaitsWhileThePauseEndAtOnceAndHoldTheArea)
{
    CGameAreaScriptRunner& runner = NewRunner();
    m_app->m_pScreenWorld->m_paused = 1;
    EXPECT_EQ(Turns(runner, Action(63, 4)), Expected(0));
    EXPECT_EQ(m_area->fadeHoldTicks, 60u);
    EXPECT_EQ(Turns(runner, Action(83, 3)), Expected(0));
    EXPECT_EQ(m_area->fadeHoldTicks, 45u);
    // An object in no area has no countdown to set.
    CGameAIBase loose;
    EXPECT_EQ(Turns(loose, Action(63, 4)), Expected(0));
    EXPECT_EQ(m_area->fadeHoldTicks, 45u);
}

TEST_F(ScriptSlotsTest, RandomWaitDrawsOnceBetweenItsBounds)
{
    CGameAreaScriptRunner& runner = NewRunner();
    for (int i = 0; i < 20; ++i) {
        runner.SetCurrentAction(Action2(219, 5, 2));
        EXPECT_EQ(runner.ExecuteAction(), 1);
        EXPECT_EQ(runner.m_curAction.m_id, 63);
        const int32_t nSeconds = (runner.m_curAction.m_int1 + 1) / 15;
        EXPECT_GE(nSeconds, 2);
        EXPECT_LE(nSeconds, 5);
        EXPECT_EQ((runner.m_curAction.m_int1 + 1) % 15, 0);
        // Later turns only count down.
        const int32_t nLeft = runner.m_curAction.m_int1;
        ++runner.m_actionTicks;
        EXPECT_EQ(runner.ExecuteAction(), 1);
        EXPECT_EQ(runner.m_curAction.m_int1, nLeft - 1);
    }
    // Equal bounds; the widest bounds do not overflow the span.
    runner.SetCurrentAction(Action2(219, 3, 3));
    runner.ExecuteAction();
    EXPECT_EQ(runner.m_curAction.m_int1, 44);
    EXPECT_EQ(Turns(runner, Action2(219, INT_MAX, INT_MIN)), Expected(0));
}

TEST_F(ScriptSlotsTest, TimersStartAndRenewByTheirLowByte)
{
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Turns(runner, Action2(61, 3, 10)), Expected(0));
    EXPECT_EQ(Turns(runner, Action2(61, 3, 20)), Expected(0));
    ASSERT_EQ(runner.m_timers.GetCount(), 1);
    EXPECT_EQ(Timer(runner, 3)->m_secondsLeft, 20);
    EXPECT_EQ(Turns(runner, Action2(61, 259, 7)), Expected(0));   // 259 is timer 3
    ASSERT_EQ(runner.m_timers.GetCount(), 1);
    EXPECT_EQ(Timer(runner, 3)->m_secondsLeft, 7);

    // 220: a time between I2 and I3, then a plain start.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Turns(runner, Action2(220, 4, 30, 10)), Expected(0));
        EXPECT_EQ(runner.m_curAction.m_id, 61);
        ASSERT_NE(Timer(runner, 4), nullptr);
        EXPECT_GE(Timer(runner, 4)->m_secondsLeft, 10);
        EXPECT_LE(Timer(runner, 4)->m_secondsLeft, 30);
        EXPECT_EQ(Timer(runner, 4)->m_secondsLeft, runner.m_curAction.m_int2);
    }
    EXPECT_EQ(runner.m_timers.GetCount(), 2);
    EXPECT_EQ(Turns(runner, Action2(220, 5, INT_MIN, INT_MAX)), Expected(0));
    EXPECT_LE(Timer(runner, 5)->m_secondsLeft, INT_MIN + 327);
}

TEST_F(ScriptSlotsTest, ScriptLevelsOfTheObjectAndOfAnother)
{
    fixtures::ScriptBlockText block;
    block.triggers.push_back({});
    block.triggers.back().id = 0x4023;
    block.responses.push_back({});
    InstallFiles("bcs", {{"GUARD", fixtures::CompiledScriptWriter().AddBlock(block).Text()}});
    CGameAreaScriptRunner& runner = NewRunner();
    CGameAreaScriptRunner& other = NewRunner();

    CScriptAction load = Action(60, 4);   // level 4 is slot 3
    load.m_string1 = "GUARD";
    EXPECT_EQ(Turns(runner, load), Expected(0));
    ASSERT_NE(runner.m_scripts[3], nullptr);
    EXPECT_EQ(runner.m_scripts[3]->m_blocks.GetCount(), 1);
    // A missing resource installs an empty script.
    load.m_string1 = "NONE";
    EXPECT_EQ(Turns(runner, load), Expected(0));
    ASSERT_NE(runner.m_scripts[3], nullptr);
    EXPECT_TRUE(runner.m_scripts[3]->m_blocks.IsEmpty());

    // 246 on another object, under its exclusive hold.
    CScriptAction loadOf = Action(246, 0);
    loadOf.m_string1 = "GUARD";
    loadOf.m_selector2 = Bound(other);
    EXPECT_EQ(Turns(runner, loadOf), Expected(0));
    ASSERT_NE(other.m_scripts[0], nullptr);
    EXPECT_EQ(other.m_scripts[0]->m_blocks.GetCount(), 1);
    EXPECT_EQ(runner.m_scripts[0], nullptr);
    EXPECT_EQ(SharesHeld(), 0);
    // A target that resolves to the caller replaces the caller's own level.
    loadOf.m_selector2 = Bound(runner);
    EXPECT_EQ(Turns(runner, loadOf), Expected(0));
    ASSERT_NE(runner.m_scripts[0], nullptr);
    // No target: -2 and nothing loaded.
    loadOf.m_selector2 = CAIObjectType::NOTHING;
    loadOf.m_int1 = 1;
    EXPECT_EQ(Turns(runner, loadOf), Expected(0, -2));
    EXPECT_EQ(runner.m_scripts[1], nullptr);
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
