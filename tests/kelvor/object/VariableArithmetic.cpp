// The arithmetic on script variables that the dispatch runs itself: a table
// over the ids with a constant and between two variables, the shift whose
// count comes from a variable, and the once-only counter.
#include "object/CGameAIBase.h"

#include "game/CVariableHash.h"

#include "ScriptObjectTest.h"

namespace {

constexpr int32_t kMin = -2147483647 - 1;
constexpr int32_t kMax = 2147483647;

class VariableArithmeticTest : public ScriptObjectTest {
protected:
    CGameVariable* Global(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        EXPECT_TRUE(m_game->GetVariables()->AddVariable(variable));
        return m_game->GetVariables()->FindVariable(name);
    }
    int16_t Run(CGameAIBase& object, int16_t id, const char* s1, const char* s2, int32_t i1)
    {
        object.m_curAction = Action(id, i1);
        object.m_curAction.m_string1 = s1;
        object.m_curAction.m_string2 = s2;
        const int16_t nResult = object.ExecuteAction();
        EXPECT_EQ(SharesHeld(), 0);
        return nResult;
    }
};

TEST_F(VariableArithmeticTest, OperationsOnOneOrTwoVariables)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pV1 = Global("V1", 0);
    CGameVariable* pV2 = Global("V2", 0);
    struct Case {
        int16_t id;
        int32_t v1;
        int32_t operand;   // I1, or the value of V2
        int32_t result;
    };
    const Case cases[] = {
        // With the constant I1.
        {227, 0x0F0F, 0x00FF, 0x000F},
        {228, 0x0F00, 0x00F0, 0x0FF0},
        {244, 0x0F00, 0x00F0, 0x0FF0},
        {245, 0x0FFF, 0x00F0, 0x0F0F},
        {260, 0x0FF0, 0x00FF, 0x0F0F},
        {231, -1, 5, -1},           // unsigned: -1 is the largest
        {231, 3, 5, 5},
        {232, 3, -1, 3},            // unsigned: -1 is not the smaller
        {232, 7, 5, 5},
        // With the variable V2.
        {233, 3, -9, -9},
        {234, kMax, 1, kMin},       // wraps
        {235, kMin, 1, kMax},
        {236, 7, -3, 1},
        {236, 7, 0, 0},
        {237, 0, 0, 0},
        {237, 0, 4, 1},
        {238, 0x0F0F, 0x00FF, 0x000F},
        {239, 0x0F00, 0x00F0, 0x0FF0},
        {261, 0x0FF0, 0x00FF, 0x0F0F},
        {242, -1, 5, 5},            // signed: -1 is the smaller
        {242, 9, 5, 9},
        {243, -1, 5, -1},
        {243, 9, 5, 5},
    };
    for (const Case& c : cases) {
        pV1->m_intValue = c.v1;
        pV2->m_intValue = c.operand;
        EXPECT_EQ(Run(runner, c.id, "GLOBALV1", "GLOBALV2", c.operand), -1) << c.id;
        EXPECT_EQ(pV1->m_intValue, c.result) << c.id << " " << c.v1 << " " << c.operand;
        EXPECT_EQ(pV2->m_intValue, c.operand) << c.id;
    }
}

TEST_F(VariableArithmeticTest, MissingVariablesChangeNothing)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pV1 = Global("V1", 6);
    CGameVariable* pV2 = Global("V2", 3);
    // V1 in an area that is not loaded: nothing for any id.
    for (int16_t nId : {202, 227, 228, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245,
                        260, 261})
        EXPECT_EQ(Run(runner, nId, "AR9999V1", "GLOBALV2", 1), -1) << nId;
    // V2 missing: the operations between two variables leave V1 alone.
    for (int16_t nId : {202, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 261})
        EXPECT_EQ(Run(runner, nId, "GLOBALV1", "GLOBALNONE", 1), -1) << nId;
    EXPECT_EQ(pV1->m_intValue, 6);
    EXPECT_EQ(pV2->m_intValue, 3);
    EXPECT_EQ(m_game->GetVariables()->FindVariable("NONE"), nullptr);
}

TEST_F(VariableArithmeticTest, ShiftByVariableBecomesAPlainShift)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pValue = Global("VALUE", 8);
    CGameVariable* pCount = Global("COUNT", 3);

    // V2 missing: the action stays 240.
    EXPECT_EQ(Run(runner, 240, "GLOBALVALUE", "GLOBALNONE", 1), -1);
    EXPECT_EQ(runner.m_curAction.m_id, 240);
    EXPECT_EQ(pValue->m_intValue, 8);

    // 240 with the fill flag I1: a right shift by V2 with fill, then a plain 229.
    EXPECT_EQ(Run(runner, 240, "GLOBALVALUE", "GLOBALCOUNT", 1), -1);
    EXPECT_EQ(pValue->m_intValue, -536870911);
    EXPECT_EQ(runner.m_curAction.m_id, 229);
    EXPECT_EQ(runner.m_curAction.m_int1, 3);
    EXPECT_EQ(runner.m_curAction.m_int2, 1);
    // The next turn runs the plain shift with the count it took.
    pCount->m_intValue = 30;
    pValue->m_intValue = 8;
    EXPECT_EQ(runner.ExecuteAction(), -1);
    EXPECT_EQ(pValue->m_intValue, -536870911);

    // 241 with a negative count ends as a right shift.
    pValue->m_intValue = 8;
    pCount->m_intValue = -2;
    EXPECT_EQ(Run(runner, 241, "GLOBALVALUE", "GLOBALCOUNT", 0), -1);
    EXPECT_EQ(pValue->m_intValue, 2);
    EXPECT_EQ(runner.m_curAction.m_id, 229);
}

TEST_F(VariableArithmeticTest, OnceOnlyCounterAddsOnce)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameVariable* pDone = Global("DONE", 0);
    CGameVariable* pTotal = Global("TOTAL", 10);
    EXPECT_EQ(Run(runner, 202, "globaldone", "globaltotal", 5), -1);
    EXPECT_EQ(Run(runner, 202, "globaldone", "globaltotal", 5), -1);
    EXPECT_EQ(pDone->m_intValue, 1);
    EXPECT_EQ(pTotal->m_intValue, 15);
    // Without the total the flag stays as it is.
    pDone->m_intValue = 0;
    EXPECT_EQ(Run(runner, 202, "globaldone", "globalnone", 5), -1);
    EXPECT_EQ(pDone->m_intValue, 0);
}

} // namespace
