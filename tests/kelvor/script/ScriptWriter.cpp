// The script writer: trigger and action lines by parameter kind, selectors
// with their special-case functions and bracket lists, the block structure
// with response weights, the text entry against the loaded-script entry
// (also on unterminated and cut texts), and source that compiles back to
// the script it was written from.
#include "kelvor/script/CompilerTest.h"

#include "fixtures/CompiledScriptWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each declaration gives the id, the name and the parameters that WriteTrigger works from; the
// writer picks its line layout from the parameter letters. Range, with an object and two integers,
// is a layout that it does not handle for triggers. TimeOfDay names the list TIMEODAY, which SetUp
// does not load, so its value is written as a number.
const char kTriggers[] = "IDS\n"
                         "16419 True()\n"
                         "16412 See(O:Object*)\n"
                         "16399 Global(S:Name*,S:Area*,I:Value*)\n"
                         "16401 TimeOfDay(I:Time*TIMEODAY)\n"
                         "16402 Allegiance(O:Object*,I:Allegiance*EA)\n"
                         "16403 Range(O:Object*,I:Range*,I:Extra*)\n";

// The declarations differ in the order and letters of their parameters, and the expected lines in
// ActionLinesByKind and kRichSource depend on them. Changing a letter here moves an action to
// another layout. SLOTS is named by Swap but not loaded in SetUp, so the slot comes out as a plain
// number, while values tied to DIR come out as names.
const char kActions[] = "IDS\n"
                        "3 Attack(O:Target*)\n"
                        "23 MoveToPoint(P:Point*)\n"
                        "30 SetGlobal(S:Name*,S:Area*,I:Value*)\n"
                        "40 Face(P:Point*,I:Direction*DIR)\n"
                        "41 Swap(O:First*,I:Slot*SLOTS,O:Second*)\n"
                        "42 Wait(I:Seconds*)\n"
                        "43 LeadTo(O:Who*,P:Where*)\n"
                        "44 Follow(O:Leader*,O:Follower*)\n"
                        "45 Bow(O:Target*,I:Depth*DIR)\n"
                        "46 ActionOverride(O:Actor*,A:Action*)\n"
                        "47 PlaySound(S:Sound*)\n"
                        "48 DisplayString(S:Text*,I:Colour*)\n"
                        "49 Turn(I:From*DIR,I:To*DIR)\n"
                        "50 Spawn(S:Resource*,I:Count*,I:Mode*DIR)\n"
                        "51 SpawnAt(S:Resource*,I:Count*,I:X*,I:Y*DIR)\n"
                        "52 NoAction()\n"
                        "53 CastAt(S:Spell*,O:Target*)\n";

// Each test drives the compiler of the base fixture and reads back what the writer left in its
// output text, so the text has to be taken and cleared between cases.
class ScriptWriterTest : public CompilerTest {
protected:
    void SetUp() override
    {
        // The keys are the list names that the declarations refer to after the asterisk. OBJECT is
        // different: it supplies the names of the selector functions, looked up by the ids in the
        // special-case slots. EA and CLASS name single values inside a bracket list, such as 255
        // as ENEMY.
        Start({{"TRIGGER", kTriggers},
               {"ACTION", kActions},
               {"OBJECT", "IDS\n1 Myself\n2 LastSeenBy\n3 Nearest\n"},
               {"EA", "IDS\n2 PC\n255 ENEMY\n"},
               {"CLASS", "IDS\n5 THIEF\n"},
               {"DIR", "IDS\n0 S\n4 W\n8 N\n12 E\n"}});
        // The error message carries the compiler's current line number. Setting it to a known
        // value makes the expected text end in "Line Number:7".
        Compiler().m_lineNumber = 7;
    }

    // The output written since the last call.
    std::string Output()
    {
        // The text is copied before the member is emptied, so one case's lines cannot turn up in
        // the next case's result.
        const std::string text = static_cast<LPCSTR>(Compiler().m_outputText);
        Compiler().m_outputText.Empty();
        return text;
    }
    std::string FromScript(const std::string& compiledText)
    {
        // The script is local to this call, and its source is already in the compiler's output
        // text when it goes out of scope.
        CCompiledScript script;
        script.LoadFromBuffer(compiledText.data(), static_cast<int32_t>(compiledText.size()));
        Compiler().WriteSourceFromScript(script);
        return Output();
    }
    std::string FromText(const std::string& compiledText)
    {
        // The length is passed explicitly, so the whole text is handed over whatever it contains.
        // The result must be 1 for every text given here, including the empty one and those cut
        // off in the middle. EXPECT is used because the ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(Compiler().WriteSourceFromText(CString(compiledText.data(), static_cast<int>(compiledText.size()))), 1);
        return Output();
    }
};

// Sets only the name, which the writer puts out in quotes instead of a bracket list.
CAIObjectType Named(const char* name)
{
    CAIObjectType selector;
    selector.m_name = name;
    return selector;
}

// 255 is ENEMY in the EA list of SetUp. With no name and all other values zero, this selector is
// written as a full list of nine values, each followed by a dot.
CAIObjectType Enemy()
{
    return CAIObjectType(255);
}

TEST_F(ScriptWriterTest, TriggerLinesByKind)
{
    struct Case {
        CScriptTrigger trigger;
        const char* line;
    };
    // Flags and string default to zero and empty, so a case names only the fields its line depends
    // on.
    auto trigger = [](int16_t id, const CAIObjectType& object, int32_t int1, uint32_t flags = 0,
                      const char* string1 = "") {
        CScriptTrigger t(id, object, int1);
        t.m_flags = flags;
        t.m_string1 = string1;
        return t;
    };
    // The Global cases show how one stored string becomes two parameters: the first six characters
    // are the area and the rest is the name. "GLOBALfoo" gives "GLOBAL" and "foo", while "LOCAL",
    // with five characters, is all area and leaves an empty name. The area is written first
    // although the declaration lists the name first. The " Guard " case shows that a name is
    // trimmed.
    const Case cases[] = {
        {trigger(16412, Named("Guard"), 0, 1), "\t!See(\"Guard\")\n"},
        {trigger(16412, Named(" Guard "), 0, 2), "\tSee(\"Guard\")\n"},   // only bit 0 negates
        {trigger(16419, CAIObjectType(), 0), "\tTrue()\n"},
        {trigger(16401, CAIObjectType(), 4), "\tTimeOfDay(4)\n"},       // no such list: the number
        {trigger(16402, Enemy(), 2), "\tAllegiance([ENEMY.0.0.0.0.0.0.0.0.],PC)\n"},
        {trigger(16399, CAIObjectType(), 3, 0, "GLOBALfoo"), "\tGlobal(\"GLOBAL\",\"foo\",3)\n"},
        {trigger(16399, CAIObjectType(), -1, 0, "LOCAL"), "\tGlobal(\"LOCAL\",\"\",-1)\n"},
        {trigger(16399, CAIObjectType(), 0, 0, "GLOBAL"), "\tGlobal(\"GLOBAL\",\"\",0)\n"},
        // An id missing from the list: an empty declaration, kind 5.
        {trigger(999, Named("Guard"), 0, 1), "\t!()\n"},
    };
    for (const Case& c : cases) {
        Compiler().WriteTrigger(c.trigger);
        EXPECT_EQ(Output(), c.line);
    }
    // Neither the missing TIMEODAY list nor the missing id 999 counts as an error; both just
    // change what is written.
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptWriterTest, AnUnhandledTriggerKindIsReportedOnceWithEmptyBrackets)
{
    // The line is still complete and keeps the trigger's name, but neither the selector nor the 5
    // appears in it. The exact comparison of the error text also proves that there is one report
    // and not one per parameter.
    Compiler().WriteTrigger(CScriptTrigger(16403, Enemy(), 5));
    EXPECT_EQ(Output(), "\tRange()\n");
    EXPECT_EQ(Errors(), "Parser Error: Unknown statement Line Number:7\n");
}

TEST_F(ScriptWriterTest, ActionLinesByKind)
{
    auto action = [](int16_t id) {
        CScriptAction a;
        a.m_id = id;
        a.m_selector1 = Named("Never");   // the first selector is never written
        return a;
    };
    // The integer is used only by Face, where 12 becomes E through DIR; MoveToPoint has no place
    // for it.
    auto withPoint = [&](int16_t id, int32_t x, int32_t y, int32_t int1 = 0) {
        CScriptAction a = action(id);
        a.m_point = POINT{x, y};
        a.m_int1 = int1;
        return a;
    };
    // Every case gets two selectors and a point, whether or not its action takes them, so a writer
    // that reached for the wrong field would show. Attack must drop "B", LeadTo must take the
    // point instead of "B", and Follow must write both.
    auto withObjects = [&](int16_t id, const CAIObjectType& second, const CAIObjectType& third, int32_t int1 = 0) {
        CScriptAction a = action(id);
        a.m_selector2 = second;
        a.m_selector3 = third;
        a.m_int1 = int1;
        a.m_point = POINT{3, 4};
        return a;
    };
    // The second string is filled with a word that no expected line contains: both strings of
    // SetGlobal have to come from splitting the first one.
    auto withText = [&](int16_t id, const char* string1, int32_t int1 = 0, int32_t int2 = 0, int32_t int3 = 0) {
        CScriptAction a = action(id);
        a.m_string1 = string1;
        a.m_string2 = "never";
        a.m_int1 = int1;
        a.m_int2 = int2;
        a.m_int3 = int3;
        return a;
    };
    struct Case {
        CScriptAction action;
        const char* line;
    };
    // Integers are used up in declaration order, and each is looked up only in the list of its own
    // parameter. For Spawn, 2 has no list and stays 2, while 8 becomes N; for SpawnAt, 1 and 2
    // stay numbers and 12 becomes E. Turn, with 0 and 4, looks up both and gives S and W.
    const Case cases[] = {
        {withPoint(23, 10, -20), "\t\tMoveToPoint([10.-20])\n"},
        {withPoint(40, 1, 2, 12), "\t\tFace([1.2],E)\n"},
        {withObjects(41, Named("A"), Named("B"), 3), "\t\tSwap(\"A\",3,\"B\")\n"},
        {withObjects(3, Enemy(), Named("B")), "\t\tAttack([ENEMY.0.0.0.0.0.0.0.0.])\n"},
        {withText(42, "", 5), "\t\tWait(5)\n"},
        {withObjects(43, Named("A"), Named("B")), "\t\tLeadTo(\"A\",[3.4])\n"},
        {withObjects(44, Named("A"), Named("B")), "\t\tFollow(\"A\",\"B\")\n"},
        {withObjects(45, Named("A"), Named("B"), 8), "\t\tBow(\"A\",N)\n"},
        {withObjects(46, Named("A"), Named("B"), 8), "\t\tActionOverride()\n"},
        {withText(47, "BOOM"), "\t\tPlaySound(\"BOOM\")\n"},
        {withText(48, "Hi", 7), "\t\tDisplayString(\"Hi\",7)\n"},
        {withText(30, "GLOBALfoo", 1), "\t\tSetGlobal(\"GLOBAL\",\"foo\",1)\n"},
        {withText(30, "AREA", 1), "\t\tSetGlobal(\"AREA\",\"\",1)\n"},
        {withText(49, "", 0, 4), "\t\tTurn(S,W)\n"},
        {withText(50, "ORC", 2, 8), "\t\tSpawn(\"ORC\",2,N)\n"},
        {withText(51, "ORC", 1, 2, 12), "\t\tSpawnAt(\"ORC\",1,2,E)\n"},
        {withText(52, "ORC", 1), "\t\tNoAction()\n"},
        {withText(53, "SPWI101", 1), "\t\tCastAt()\n"},   // kind 15: no parameters, no report
        {withText(999, "ORC", 1), "\t\t()\n"},
    };
    for (const Case& c : cases) {
        Compiler().WriteAction(c.action);
        EXPECT_EQ(Output(), c.line);
    }
    // Unlike a trigger of an unhandled kind, an action whose parameters are not written, such as
    // ActionOverride or CastAt, leaves no error.
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptWriterTest, SelectorsWriteTheirFunctionsOutermostFirst)
{
    // Fills the slots from the innermost function outwards: {2, 3} puts LastSeenBy in slot 0 and
    // Nearest in slot 1, which reads Nearest(LastSeenBy(...)). The list must hold no more than
    // SPECIAL_CASE_COUNT ids.
    auto chain = [](CAIObjectType selector, std::initializer_list<uint8_t> innermostFirst) {
        // Slots not filled below must be zero, since zero marks a free slot and ends the chain.
        uint8_t slots[CAIObjectType::SPECIAL_CASE_COUNT] = {};
        int i = 0;
        for (uint8_t id : innermostFirst)
            slots[i++] = id;
        selector.SetSpecialCases(slots);
        return selector;
    };
    // The order of the constructor's arguments is not the written order: 77 is the third argument
    // but the fifth value in the brackets. Class 5 is found in CLASS and becomes THIEF; 77 and the
    // faction 9 have no entry to name them and stay numbers.
    CAIObjectType mixed(255, 0, 77, 5);   // race 77 is in no list
    mixed.m_faction = 9;
    CAIObjectType fitsAll(30, 0, 0, 0, 0, 0, 0, 12);
    fitsAll.SetCircle(POINT{5, 5});
    fitsAll.SetRadius(3);
    struct Case {
        CAIObjectType selector;
        const char* text;
    };
    const Case cases[] = {
        {chain(Named("Guard"), {2, 3}), "Nearest(LastSeenBy(\"Guard\"))"},
        {chain(Enemy(), {3}), "Nearest([ENEMY.0.0.0.0.0.0.0.0.])"},
        {mixed, "[ENEMY.9.0.0.77.THIEF.0.0.0.]"},
        // Allegiance 30 and a region: an object of all zeros fits, so the
        // values are not written, nor is the region or the instance id.
        {fitsAll, ""},
        {CAIObjectType(), ""},
        // A bare function still gets its brackets.
        {chain(CAIObjectType(), {1}), "Myself()"},
        // A function missing from the OBJECT list has no name.
        {chain(Named("Guard"), {9, 3}), "Nearest((\"Guard\"))"},
        {chain(Named("A"), {2, 0, 3}), "LastSeenBy(\"A\")"},   // the chain ends at the first free slot
    };
    for (const Case& c : cases) {
        Compiler().WriteSelector(c.selector);
        EXPECT_EQ(Output(), c.text);

        // The same from the selector's compiled text form.
        CString text;
        c.selector.WriteText(text);
        // WriteText puts a three-character "OB\n" marker at each end. WriteSelectorFromText
        // expects the text between them, so three characters are skipped at the front and six are
        // taken off the length.
        Compiler().WriteSelectorFromText(text.Mid(3, text.GetLength() - 6));
        EXPECT_EQ(Output(), c.text);
    }
    EXPECT_EQ(Errors(), "");
}

// A compiled script with the structures the source form has: negation,
// joined strings, functions around bracket lists, weights of 0 and below,
// an action given as a parameter, a block without triggers, and an
// unhandled trigger kind.
fixtures::CompiledScriptWriter RichScript()
{
    using namespace fixtures;
    ScriptBlockText first;
    ScriptTriggerText see;
    see.id = 16412;
    // Bit 0 is the negation, which becomes the exclamation mark before See.
    see.flags = 1;
    see.object.name = "Guard";
    ScriptTriggerText global;
    global.id = 16399;
    global.int1 = 3;
    global.string1 = "GLOBALfoo";
    ScriptTriggerText allegiance;
    allegiance.id = 16402;
    allegiance.int1 = 2;
    // The first value is the allegiance, 255 for ENEMY. The two special cases below follow the
    // same innermost-first order as in the selector test.
    allegiance.object.values[0] = 255;
    allegiance.object.specialCases[0] = 2;
    allegiance.object.specialCases[1] = 3;
    // The region has no counterpart in kRichSource: the selector is written because of its
    // allegiance, and the region is dropped.
    allegiance.object.bracket[0] = 10;
    allegiance.object.bracket[1] = 30;
    allegiance.object.bracket[2] = 5;
    first.triggers = {see, global, allegiance};

    ScriptActionText attack;
    attack.id = 3;
    // Index 1 is the second selector, the one Attack writes. The overriding action below fills
    // index 0 instead, which does not reach the source.
    attack.objects[1].name = "Orc";
    ScriptActionText move;
    move.id = 23;
    move.x = 10;
    move.y = -20;
    ScriptActionText set;
    set.id = 30;
    set.int1 = 1;
    set.string1 = "LOCALSdone";
    ScriptActionText overriding;
    overriding.id = 46;
    overriding.objects[0].name = "Orc";
    ScriptActionText turn;
    turn.id = 49;
    turn.int1 = 12;
    // 99 is not in DIR, so Turn gives E for the 12 and the bare number for this one.
    turn.int2 = 99;
    // The weights are written as they are, giving "RESPONSE #0" and "RESPONSE #-3"; neither
    // response is left out.
    first.responses = {{0, {attack, move}}, {-3, {set, overriding, turn}}};

    ScriptBlockText second;
    ScriptActionText wait;
    wait.id = 42;
    wait.int1 = 5;
    second.responses = {{70, {wait}}};

    ScriptBlockText third;
    ScriptTriggerText truth;
    truth.id = 16419;
    ScriptTriggerText range;
    range.id = 16403;
    // The unhandled Range comes after a trigger that is written normally, which shows that the
    // report does not stop the rest of the block.
    third.triggers = {truth, range};
    third.responses = {{100, {attack}}};

    return CompiledScriptWriter().AddBlock(first).AddBlock(second).AddBlock(third);
}

// The source expected for RichScript, so the two have to be changed together. A block without
// triggers still gets its IF and THEN, and each END is followed by an empty line, also after the
// last block.
const char kRichSource[] = "IF\n"
                           "\t!See(\"Guard\")\n"
                           "\tGlobal(\"GLOBAL\",\"foo\",3)\n"
                           "\tAllegiance(Nearest(LastSeenBy([ENEMY.0.0.0.0.0.0.0.0.])),PC)\n"
                           "THEN\n"
                           "\tRESPONSE #0\n"
                           "\t\tAttack(\"Orc\")\n"
                           "\t\tMoveToPoint([10.-20])\n"
                           "\tRESPONSE #-3\n"
                           "\t\tSetGlobal(\"LOCALS\",\"done\",1)\n"
                           "\t\tActionOverride()\n"
                           "\t\tTurn(E,99)\n"
                           "END\n"
                           "\n"
                           "IF\n"
                           "THEN\n"
                           "\tRESPONSE #70\n"
                           "\t\tWait(5)\n"
                           "END\n"
                           "\n"
                           "IF\n"
                           "\tTrue()\n"
                           "\tRange()\n"
                           "THEN\n"
                           "\tRESPONSE #100\n"
                           "\t\tAttack(\"Orc\")\n"
                           "END\n"
                           "\n";

TEST_F(ScriptWriterTest, BothEntriesWriteTheSameSource)
{
    const std::string text = RichScript().Text();
    const std::string error = "Parser Error: Unknown statement Line Number:7\n";

    EXPECT_EQ(FromScript(text), kRichSource);
    EXPECT_EQ(Errors(), error);
    // Cleared so that the second entry has to produce the report itself; otherwise the first one's
    // message would satisfy the check or double it.
    Compiler().m_errorText.Empty();
    EXPECT_EQ(FromText(text), kRichSource);
    EXPECT_EQ(Errors(), error);

    // No blocks, no text.
    EXPECT_EQ(FromScript("SC\nSC\n"), "");
    EXPECT_EQ(FromText("SC\nSC\n"), "");
    EXPECT_EQ(FromText(""), "");
}

TEST_F(ScriptWriterTest, UnterminatedAndCutTextsEnd)
{
    // The last block, and the script, never closed: written as the reader
    // reads it, once.
    const std::string open = fixtures::CompiledScriptWriter(RichScript()).LeaveOpen().Text();
    const std::string source = FromText(open);
    EXPECT_EQ(source, kRichSource);
    // The text entry walks the blocks itself, while the other goes through the loaded script, so
    // both have to treat the missing end markers alike.
    EXPECT_EQ(source, FromScript(open));

    // The cuts leave blocks of every kind open, at every depth; each walk
    // ends all the same, and what it writes is whole lines.
    const std::string text = RichScript().Text();
    // The bounds take in both ends: length 0 is the empty text, and the last round is the uncut
    // one.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string written = FromText(text.substr(0, cut));
        EXPECT_TRUE(written.empty() || written.back() == '\n') << cut;
    }
}

TEST_F(ScriptWriterTest, WrittenSourceCompilesBackToTheSameScript)
{
    // Kinds whose source the compiler reads back as written (the joined
    // strings of kind 13 come back in the written order, and a bare
    // function comes back with "Myself" inside it, so neither is here).
    const char source[] = "IF\n"
                          "  !See(Nearest(LastSeenBy(\"Guard\")))\n"
                          "  Allegiance([ENEMY.0.0.0.0.THIEF],PC)\n"
                          "  TimeOfDay(4)\n"
                          "THEN\n"
                          "  RESPONSE #40\n"
                          "    Attack(Nearest([PC]))\n"
                          "    Face([10.-20],W)\n"
                          "    Swap(\"A\",3,[ENEMY])\n"
                          "    LeadTo(\"A\",[3.4])\n"
                          "    Follow(\"A\",\"B\")\n"
                          "    Bow(\"A\",N)\n"
                          "  RESPONSE #60\n"
                          "    PlaySound(\"BOOM\")\n"
                          "    DisplayString(\"Hi\",7)\n"
                          "    Turn(S,E)\n"
                          "    Spawn(\"ORC\",2,N)\n"
                          "    SpawnAt(\"ORC\",1,2,E)\n"
                          "    NoAction()\n"
                          "END\n"
                          "IF\n"
                          "THEN\n"
                          "  RESPONSE #0\n"
                          "    Wait(5)\n"
                          "END\n";
    // The compiled text is copied out here because the same compiler is used again for the second
    // compilation.
    const std::string compiled = static_cast<LPCSTR>(Compiler().CompileText(source)->GetText());
    // Stops the test at once, as a script compiled with errors would make the comparison below
    // meaningless.
    ASSERT_EQ(Errors(), "");

    Compiler().WriteSourceFromScript(*Compiler().m_compiledScript);
    const std::string written = Output();
    const std::string recompiled = static_cast<LPCSTR>(Compiler().CompileText(written.c_str())->GetText());
    EXPECT_EQ(Errors(), "");
    // The compiled forms are compared, not the sources, because the written source differs in
    // layout: it is indented with tabs, and [ENEMY] comes back with all nine values. The written
    // source is printed on failure.
    EXPECT_EQ(recompiled, compiled) << written;
}

} // namespace
