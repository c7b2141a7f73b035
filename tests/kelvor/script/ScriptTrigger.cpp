// The trigger record: its "TR" block written and read back, and matching a
// raised trigger against a script's trigger.
#include "script/CScriptAction.h"

#include "script/ScriptText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string B = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"\"OB\n";

std::string Text(const CScriptTrigger& trigger)
{
    CString text;
    trigger.AppendText(text);
    return static_cast<LPCSTR>(text);
}

CScriptTrigger ReadBack(const std::string& block)
{
    CString text = block.c_str();
    CScriptTrigger trigger(0, 0);
    trigger.ReadText(TextBetweenMarkers(text, "TR\n"));
    return trigger;
}

TEST(ScriptTrigger, WritesAndReadsTheTriggerBlock)
{
    const CScriptTrigger plain(16389, 0);
    const std::string text = Text(plain);
    EXPECT_EQ(text, "TR\n16389 0 0 0 0 [0,0] \"\" \"\" " + B + "TR\n");
    const CScriptTrigger back = ReadBack(text);
    EXPECT_EQ(back.m_id, 16389);
    EXPECT_EQ(back.m_int1, 0);
    EXPECT_TRUE(back.m_selector == CAIObjectType::EMPTY);
    EXPECT_TRUE(back.m_string1.IsEmpty());

    CScriptTrigger full(-7, CAIObjectType(30), -5);
    full.m_flags = 1;
    full.m_int2 = 2;
    full.m_int3 = -3;
    full.m_point = {-10, 20};
    full.m_string1 = "GLOBALfoo";
    full.m_string2 = "second";
    full.m_selector.m_name = "Guard";
    const CScriptTrigger again = ReadBack(Text(full));
    EXPECT_EQ(again.m_id, -7);
    EXPECT_EQ(again.m_int1, -5);
    EXPECT_EQ(again.m_flags, 1u);
    EXPECT_EQ(again.m_int2, 2);
    EXPECT_EQ(again.m_int3, -3);
    EXPECT_EQ(again.m_point.x, -10);
    EXPECT_EQ(again.m_point.y, 20);
    EXPECT_EQ(std::string(again.m_string1), "GLOBALfoo");
    EXPECT_EQ(std::string(again.m_string2), "second");
    EXPECT_EQ(again.m_selector.m_allegiance, 30);
    EXPECT_EQ(std::string(again.m_selector.m_name), "Guard");
    EXPECT_EQ(Text(again), Text(full));
}

TEST(ScriptTrigger, ReadingKeepsLowBitsAndUnreachedFields)
{
    // An id outside 16 bits keeps its low 16; a short number line leaves
    // the rest as it was.
    CScriptTrigger trigger(0, 0);
    trigger.m_int3 = 99;
    trigger.ReadText("65537 4294967295 1OB\n" + CString(B.substr(3).c_str()));
    EXPECT_EQ(trigger.m_id, 1);
    EXPECT_EQ(trigger.m_int1, -1);
    EXPECT_EQ(trigger.m_flags, 1u);
    EXPECT_EQ(trigger.m_int3, 99);

    // The values of a raised trigger with negative numbers and two strings
    // come back unchanged; an id written beyond 16 bits keeps its low 16.
    CScriptTrigger negative(-5, -7);
    negative.m_flags = 1;
    negative.m_int2 = 2;
    negative.m_int3 = 3;
    negative.m_point = {4, -9};
    negative.m_string1 = "AB";
    negative.m_string2 = "C";
    const CScriptTrigger negativeBack = ReadBack(Text(negative));
    EXPECT_EQ(negativeBack.m_id, -5);
    EXPECT_EQ(negativeBack.m_int1, -7);
    EXPECT_EQ(negativeBack.m_flags, 1u);
    EXPECT_EQ(negativeBack.m_int2, 2);
    EXPECT_EQ(negativeBack.m_int3, 3);
    EXPECT_EQ(negativeBack.m_point.x, 4);
    EXPECT_EQ(negativeBack.m_point.y, -9);
    EXPECT_EQ(std::string(negativeBack.m_string1), "AB");
    EXPECT_EQ(std::string(negativeBack.m_string2), "C");
    std::string wide = Text(negative);
    wide.replace(wide.find("-5 "), 2, "70000");
    EXPECT_EQ(ReadBack(wide).m_id, static_cast<int16_t>(70000 & 0xFFFF));

    // A string holding a double quote is cut at it.
    CScriptTrigger quoted(1, 0);
    quoted.m_string1 = "a\"b";
    const CScriptTrigger back = ReadBack(Text(quoted));
    EXPECT_EQ(std::string(back.m_string1), "a");

    // No markers at all: nothing to read, nothing read past.
    CScriptTrigger empty(5, 6);
    empty.ReadText("");
    EXPECT_EQ(empty.m_id, 5);
    EXPECT_TRUE(empty.m_selector == CAIObjectType::EMPTY);
}

TEST(ScriptTrigger, MatchesComparesIdFirstIntegerAndSelectorOnly)
{
    CScriptTrigger raised(20, CAIObjectType(40, 2), 7);
    raised.m_selector.m_instanceId = 1234;
    raised.m_flags = 1;
    raised.m_int2 = 5;
    raised.m_string1 = "x";
    raised.m_point = {3, 4};

    EXPECT_TRUE(raised.Matches(CScriptTrigger(20, 0)));
    EXPECT_TRUE(raised.Matches(CScriptTrigger(20, 7)));
    EXPECT_FALSE(raised.Matches(CScriptTrigger(20, 8)));
    EXPECT_FALSE(raised.Matches(CScriptTrigger(21, 0)));
    EXPECT_TRUE(raised.Matches(CScriptTrigger(20, CAIObjectType(40), 0)));
    EXPECT_FALSE(raised.Matches(CScriptTrigger(20, CAIObjectType(41), 0)));
    EXPECT_TRUE(raised.Matches(CScriptTrigger(20, CAIObjectType(0, 2), 7)));
    // Neither the third integer nor the second string takes part.
    CScriptTrigger pattern(20, 7);
    pattern.m_int3 = 9;
    pattern.m_string2 = "other";
    EXPECT_TRUE(raised.Matches(pattern));

    CScriptTriggerList list;
    CScriptTrigger other(21, 0);
    list.AddTail(&raised);
    list.AddTail(&other);
    CScriptTriggerList found;
    list.CollectMatching(found, CScriptTrigger(20, 0));
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found.GetHead(), &raised);
    list.RemoveAll();
    found.RemoveAll();
}

} // namespace
