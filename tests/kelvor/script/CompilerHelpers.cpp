// What the compiler's selector parser and the script writer lean on: the
// three IDS lists the compiler loads, the selector's copy and the action
// record's accessors.
#include "kelvor/script/CompilerTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CompilerHelpersTest : public CompilerTest {};

TEST_F(CompilerHelpersTest, EachListIsLoadedFromItsOwnResourceAndAMissingOneStaysEmpty)
{
    // No ACTION list is served.
    Start({{"TRIGGER", compilertest::kTrigger}, {"OBJECT", "IDS\n1 Myself\n7 Protagonist\n"}});
    EXPECT_EQ(std::string(CScriptCompiler::FindDeclarationByName(Compiler().m_triggerList, "see")), "See(O:Object*)");
    EXPECT_EQ(Compiler().m_actionList.m_symbols.GetCount(), 0);
    EXPECT_EQ(Compiler().m_objectList.m_symbols.GetCount(), 2);
    EXPECT_EQ(Compiler().LookupSpecialCase("PROTAGONIST"), 7);
    EXPECT_EQ(Errors(), "");

    // Without its list an action is not found; the compiler goes on.
    Compiler().CompileActionText("Attack(\"Guard\")");
    EXPECT_EQ(Errors(), "Action:Attack Not found.  Check for proper brackets. Line Number:1\n");

    // The folder is not read.
    EXPECT_EQ(Compiler().LoadIdsLists("no/such/folder"), 1);
    EXPECT_EQ(Compiler().m_actionList.m_symbols.GetCount(), 0);
}

TEST(CompilerHelpers, ACopiedSelectorHasEveryField)
{
    const uint8_t chain[CAIObjectType::SPECIAL_CASE_COUNT] = {4, 2, 3, 0, 0};
    CAIObjectType circle(255, 1, 2, 3, 4, 5, 0x11, 7, chain, "Guard", 8, 9);
    circle.SetCircle(POINT{10, 40});
    circle.SetRadius(5);
    CAIObjectType rect(2);
    rect.SetRect(RECT{1, 2, 3, 4});

    const CAIObjectType copy(circle);
    EXPECT_TRUE(copy.IsIdentical(circle));
    EXPECT_EQ(std::string(copy.m_name), "Guard");
    EXPECT_EQ(copy.m_instanceId, 7);
    EXPECT_EQ(copy.m_faction, 8);
    EXPECT_EQ(copy.m_team, 9);
    ASSERT_EQ(copy.m_regionKind, CAIObjectType::REGION_CIRCLE);
    EXPECT_EQ(copy.m_circle[1], 40);
    EXPECT_EQ(copy.m_circle[2], 5);

    const CAIObjectType rectCopy(rect);
    EXPECT_TRUE(rectCopy.IsIdentical(rect));
    ASSERT_EQ(rectCopy.m_regionKind, CAIObjectType::REGION_RECT);
    EXPECT_EQ(rectCopy.m_rectangle.bottom, 4);
    EXPECT_EQ(std::string(rectCopy.m_name), "");
}

TEST(CompilerHelpers, ActionAccessorsReachTheirOwnFields)
{
    CAIObjectType target;
    target.m_name = "Guard";
    CScriptAction action(34, target, 44, 2, 3);
    action.m_selector3.m_name = "Third";
    EXPECT_EQ(std::string(action.GetSelector2().m_name), "Guard");
    EXPECT_EQ(std::string(action.GetSelector3().m_name), "Third");
    EXPECT_EQ(action.GetInt1(), 44);
    EXPECT_EQ(action.GetInt2(), 2);
    EXPECT_EQ(action.GetInt3(), 3);

    // The selectors and the first string are the action's own.
    action.GetString1() = "SPWI101";
    action.GetSelector2().m_allegiance = 255;
    EXPECT_EQ(std::string(action.m_string1), "SPWI101");
    EXPECT_EQ(action.m_selector2.m_allegiance, 255);
    EXPECT_EQ(action.m_selector1.m_allegiance, 0);
}

} // namespace
