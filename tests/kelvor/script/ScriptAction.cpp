// The action record: its "AC" block written and read back, the reuse
// operations and self-assignment.
#include "script/CScriptAction.h"

#include "script/ScriptText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of an empty selector: fourteen zeros, a region of four -1 values and an empty name. An
// action block holds three of these in a row.
const std::string B = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"\"OB\n";

std::string Text(const CScriptAction& action)
{
    CString text;
    action.WriteText(text);
    return static_cast<LPCSTR>(text);
}

// Only the text between the two "AC" markers reaches ReadText. The action is new each time, so a
// field the text lacks can't hold a value from an earlier read.
CScriptAction ReadBack(const std::string& block)
{
    CString text = block.c_str();
    CScriptAction action;
    action.ReadText(TextBetweenMarkers(text, "AC\n"));
    return action;
}

TEST(ScriptAction, WritesAndReadsTheActionBlock)
{
    const CScriptAction move(23, POINT{100, 200}, 0, 0);
    const std::string text = Text(move);
    // No blank stands between the id and the first selector's marker. After the selectors come
    // m_int1 and then the point, hence "0 100 200".
    EXPECT_EQ(text, "AC\n23" + B + B + B + "0 100 200 0 0\"\" \"\" AC\n");
    const CScriptAction back = ReadBack(text);
    EXPECT_TRUE(back == move);

    CScriptAction defaults;
    const CScriptAction read = ReadBack(Text(defaults));
    EXPECT_EQ(read.m_id, 0);
    for (const CAIObjectType* selector : {&read.m_selector1, &read.m_selector2, &read.m_selector3})
        EXPECT_TRUE(*selector == CAIObjectType::EMPTY);
    EXPECT_EQ(read.m_int1, 0);
    EXPECT_EQ(read.m_point.x, 0);
    EXPECT_EQ(read.m_point.y, 0);
    EXPECT_TRUE(read.m_string1.IsEmpty() && read.m_string2.IsEmpty());

    // The numbers all differ and two are negative, so a value read into the wrong field or a lost
    // sign can show, which zeros would hide.
    CScriptAction full(30, CAIObjectType(200, 1, 2), CAIObjectType(0, 0, 0, 4));
    full.m_selector3.m_name = "Guard";
    full.m_int1 = -1;
    full.m_int2 = 2;
    full.m_int3 = 3;
    full.m_point = {-5, 7};
    full.m_string1 = "GLOBALfoo";
    full.m_string2 = "LOCALSbar";
    EXPECT_TRUE(ReadBack(Text(full)) == full);
}

TEST(ScriptAction, LargeIdsKeepTheirLowSixteenBits)
{
    // 40000 doesn't fit a signed 16-bit id and wraps to 40000 - 65536 = -25536.
    const CScriptAction read = ReadBack("AC\n40000" + B + B + B + "0 0 0 0 0\"\" \"\" AC\n");
    EXPECT_EQ(read.m_id, static_cast<int16_t>(40000));
    EXPECT_LT(read.m_id, 0);
    // Missing numbers leave their fields, a missing block gives defaults.
    CScriptAction partial;
    partial.m_int3 = 9;
    // The two numbers fill m_int1 and the point's x, then the text ends, so m_int3 keeps its 9.
    partial.ReadText(CString(("12" + B + B + B + "4 5").c_str()));
    EXPECT_EQ(partial.m_id, 12);
    EXPECT_EQ(partial.m_int1, 4);
    EXPECT_EQ(partial.m_point.x, 5);
    EXPECT_EQ(partial.m_int3, 9);
    // Without a selector marker the id is read only from a text shorter
    // than the marker.
    CScriptAction bare;
    bare.ReadText("7");
    EXPECT_EQ(bare.m_id, 7);
    // Three characters are as long as the marker "OB\n", so the id isn't read, and the 7 from the
    // call before gives way to 0.
    bare.ReadText("777");
    EXPECT_EQ(bare.m_id, 0);
}

TEST(ScriptAction, ResetKeepsWhatItDoesNotName)
{
    CScriptAction action(10, CAIObjectType(30), CString("name"));
    action.m_selector1 = CAIObjectType(40);
    action.m_string2 = "two";
    action.m_runFlags = 5;
    action.m_int3 = 8;
    // This form sets the point to (-1, -1), not to the (0, 0) of a default action.
    action.Reset(11, 4);
    EXPECT_EQ(action.m_id, 11);
    EXPECT_EQ(action.m_int1, 4);
    EXPECT_EQ(action.m_point.x, -1);
    EXPECT_EQ(action.m_point.y, -1);
    EXPECT_EQ(action.m_int3, 0);
    EXPECT_EQ(action.m_selector1.m_allegiance, 40);
    EXPECT_EQ(action.m_selector2.m_allegiance, 30);
    EXPECT_TRUE(action.m_string1.IsEmpty() && action.m_string2.IsEmpty());
    EXPECT_EQ(action.m_runFlags, 0u);

    action.Reset(12, POINT{1, 2}, 3, 4);
    EXPECT_EQ(action.m_point.y, 2);
    EXPECT_EQ(action.m_int2, 4);
    action.Reset(13, CAIObjectType(99), 1, 2, 3);
    EXPECT_EQ(action.m_selector2.m_allegiance, 99);
    EXPECT_EQ(action.m_selector1.m_allegiance, 40);

    // The copy is taken first because comparing the action with itself could not show a value lost
    // in the self-assignment.
    const CScriptAction before = action;
    CScriptAction& self = action;
    action = self;
    EXPECT_TRUE(action == before);
    EXPECT_TRUE(action.HasId(13));
    EXPECT_FALSE(action.HasId(12));
}

} // namespace
