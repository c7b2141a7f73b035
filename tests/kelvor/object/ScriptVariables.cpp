// Script variables of a scriptable object: the lookup by scope and name
// (the kill-count fallback, the local variables under the script name, an
// area's table), and the actions that write one variable: set, add, set to
// a future time and the bit shifts.
#include "object/CGameAIBase.h"

#include "game/CVariableHash.h"

#include "ScriptObjectTest.h"

#include <cstring>

namespace {

class ScriptVariablesTest : public ScriptObjectTest {
protected:
    static CGameVariable* Add(CVariableHash* table, const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        EXPECT_TRUE(table->AddVariable(variable));
        return table->FindVariable(name);
    }
    CGameVariable* Global(const char* name, int32_t value) { return Add(m_game->GetVariables(), name, value); }
    CGameVariable* Kaputz(const char* name, int32_t value) { return Add(m_game->GetKaputzVariables(), name, value); }

    // Runs the current action once through the dispatch.
    int16_t Run(CGameAIBase& object, int16_t id, const char* s1, int32_t i1, int32_t i2 = 0)
    {
        object.m_curAction = Action(id, i1);
        object.m_curAction.m_int2 = i2;
        object.m_curAction.m_string1 = s1;
        return object.ExecuteAction();
    }
};

TEST_F(ScriptVariablesTest, ScopesAndKillCountFallback)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pFoo = Global("FOO", 1);
    CGameVariable* pKilled = Kaputz("MONSTER_KILLED", 4);
    CGameVariable* pDead = Global("ORC_DEAD", 2);
    Kaputz("SWITCH_2", 9);
    CGameVariable* pSeen = Global("GUARDSEEN", 3);
    std::strcpy(runner.m_scriptName, "Guard");
    m_area->resourceName = CResourceName("AR0100");
    CGameVariable* pAreaVar = Add(&m_area->variables, "DOOR", 5);

    // Scope and name are upper-cased first.
    EXPECT_EQ(runner.GetScopedVariable("globalfoo"), pFoo);
    // A kill count falls back to the other game table, both ways; other names do not.
    EXPECT_EQ(runner.GetScriptVariable("GLOBAL", "monster_killed"), pKilled);
    EXPECT_EQ(runner.GetScriptVariable("KAPUTZ", "ORC_DEAD"), pDead);
    EXPECT_EQ(runner.GetScriptVariable("GLOBAL", "SWITCH_2"), nullptr);
    // Local variables live in the global table under the script name.
    EXPECT_EQ(runner.GetScriptVariable("LOCALS", "seen"), pSeen);
    EXPECT_EQ(CGameAIBase::FindScriptVariable("LOCALS", "seen", "guard"), pSeen);
    EXPECT_EQ(CGameAIBase::FindScriptVariable("LOCALS", "seen", nullptr), nullptr);
    // Any other scope is a loaded area's table, or nothing.
    EXPECT_EQ(runner.GetScopedVariable("ar0100door"), pAreaVar);
    EXPECT_EQ(runner.GetScopedVariable("AR0200DOOR"), nullptr);
    // A scoped name shorter than a scope names no variable.
    EXPECT_EQ(runner.GetScopedVariable("GLOB"), nullptr);
    EXPECT_EQ(runner.GetScopedVariable(""), nullptr);
}

TEST_F(ScriptVariablesTest, SetAndAddChangeOnlyExistingVariables)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pFoo = Global("FOO", 1);
    EXPECT_EQ(Run(runner, 30, "globalfoo", 7), -1);
    EXPECT_EQ(pFoo->m_intValue, 7);
    EXPECT_EQ(Run(runner, 109, "GLOBALFOO", -10), -1);
    EXPECT_EQ(pFoo->m_intValue, -3);
    // Adding wraps at 32 bits.
    pFoo->m_intValue = 2147483647;
    EXPECT_EQ(Run(runner, 109, "GLOBALFOO", 1), -1);
    EXPECT_EQ(pFoo->m_intValue, -2147483647 - 1);

    // A missing variable (or an area that is not loaded) is not made.
    EXPECT_EQ(Run(runner, 30, "GLOBALBAR", 7), -1);
    EXPECT_EQ(Run(runner, 30, "AR9999BAR", 7), -1);
    EXPECT_EQ(m_game->GetVariables()->FindVariable("BAR"), nullptr);
    EXPECT_EQ(pFoo->m_intValue, -2147483647 - 1);
}

TEST_F(ScriptVariablesTest, SetToFutureTimeStoresAndSendsTheValue)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pTimer = Global("TIMER", 0);
    m_game->m_clock.m_gameTime = 1000;
    EXPECT_EQ(Run(runner, 115, "globalTimer", 10), -1);
    EXPECT_EQ(pTimer->m_intValue, 1150);
    const auto messages = Queued<CMessageSetVariable>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->m_scope, "GLOBAL");
    EXPECT_EQ(messages[0]->m_name, "TIMER");
    EXPECT_EQ(messages[0]->m_value, 1150);
    EXPECT_EQ(messages[0]->m_add, 0);
    EXPECT_EQ(messages[0]->m_callerId, runner.GetId());
    EXPECT_EQ(messages[0]->m_targetId, runner.GetId());

    // No variable: nothing changes and nothing is sent.
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Run(runner, 115, "GLOBALNONE", 10), -1);
    EXPECT_TRUE(Queued<CMessageSetVariable>().empty());
}

TEST_F(ScriptVariablesTest, BitShifts)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pBits = Global("BITS", 0);
    struct Case {
        int16_t id;
        int32_t count;
        int32_t fill;
        int32_t before;
        int32_t after;
        int16_t idAfter;
    };
    const Case cases[] = {
        {229, 3, 1, 8, -536870911, 229},      // 0xE0000001: the fill enters at the top
        {229, 3, 0, 8, 1, 229},
        {229, 1, 0, -8, -4, 229},             // the sign is kept
        {229, 40, 0, -8, -1, 229},            // the count is cut to 32
        {230, 2, 1, 1, 7, 230},               // the fill enters at bit 0
        {230, 40, 0, 12345, 0, 230},
        {230, 1, 0, 0x40000000, -2147483647 - 1, 230},
        {230, -2, 0, 8, 2, 229},              // a negative count turns the shift round
        {229, -2, 0, 8, 32, 230},
        {229, -2147483647 - 1, 0, 8, 0, 230}, // a count that cannot be negated counts as 32
        {229, 0, 1, 8, 8, 229},
    };
    for (const Case& c : cases) {
        pBits->m_intValue = c.before;
        EXPECT_EQ(Run(runner, c.id, "GLOBALBITS", c.count, c.fill), -1) << c.id << " " << c.count;
        EXPECT_EQ(pBits->m_intValue, c.after) << c.id << " " << c.count;
        EXPECT_EQ(runner.m_curAction.m_id, c.idAfter) << c.id << " " << c.count;
    }
    // A missing variable: the id is still turned round, nothing else changes.
    EXPECT_EQ(Run(runner, 230, "GLOBALNONE", -2), -1);
    EXPECT_EQ(runner.m_curAction.m_id, 229);
}

} // namespace
