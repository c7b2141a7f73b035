// The action parser: one action statement, by the parameter-list kind of
// its ACTION declaration, into an action record; a table over the kinds
// with their fields, messages and the records that failed checks leave.
#include "kelvor/script/CompilerTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using compilertest::Sel;

// One declaration of each kind (the kind's number in the name where the
// name says nothing else).
const char kActions[] = "IDS\n"
                        "3 Attack(O:Target*)\n"
                        "23 MoveToPoint(P:Point*)\n"
                        "30 SetGlobal(S:Name*,S:Area*,I:Value*)\n"
                        "102 PointInt(P:Where*,I:N*EA)\n"
                        "103 ObjIntObj(O:A*,I:N*EA,O:B*)\n"
                        "105 Nothing()\n"
                        "106 IntOnly(I:N*EA)\n"
                        "107 ObjPoint(O:A*,P:Where*)\n"
                        "108 ObjObj(O:A*,O:B*)\n"
                        "109 ObjInt(O:A*,I:N*EA)\n"
                        "110 ActionOverride(O:Actor*,A:Action*)\n"
                        "111 Str(S:A*)\n"
                        "112 StrInt(S:A*,I:N*EA)\n"
                        "113 Pair13(S:A*,S:B*,I:N*EA)\n"
                        "114 IntInt(I:A*,I:B*EA)\n"
                        "115 StrObj(S:A*,O:B*)\n"
                        "116 StrPoint(S:A*,P:B*)\n"
                        "117 StrPointInt(S:A*,P:B*,I:N*EA)\n"
                        "118 StrStr(S:A*,S:B*)\n"
                        "119 ObjIntInt(O:A*,I:B*,I:C*EA)\n"
                        "120 StrIntInt(S:A*,I:B*,I:C*EA)\n"
                        "121 StrIII(S:A*,I:B*,I:C*,I:D*EA)\n"
                        "122 StrObjInt(S:A*,O:B*,I:C*EA)\n"
                        "123 StrObjII(S:A*,O:B*,I:C*,I:D*EA)\n"
                        "124 StrObjIII(S:A*,O:B*,I:C*,I:D*,I:E*EA)\n"
                        "125 SSPI(S:A*,S:B*,P:C*,I:D*EA)\n"
                        "126 SSP(S:A*,S:B*,P:C*)\n"
                        "130 SSSSI(S:A*,S:B*,S:C*,S:D*,I:E*EA)\n"
                        "131 III(I:A*,I:B*,I:C*EA)\n"
                        "132 SSS(S:A*,S:B*,S:C*)\n"
                        "133 SSSS(S:A*,S:B*,S:C*,S:D*)\n"
                        "134 OPI(O:A*,P:B*,I:C*EA)\n"
                        "135 PS(P:A*,S:B*,O:C*,S:D*)\n"
                        "136 OS(O:A*,S:B*)\n"
                        "137 OIII(O:A*,I:B*,I:C*,I:D*EA)\n"
                        "138 SSII(S:A*,S:B*,I:C*,I:D*EA)\n"
                        "139 SSIII(S:A*,S:B*,I:C*,I:D*,I:E*EA)\n"
                        "140 SOS(S:A*,O:B*,S:C*)\n"
                        "143 SOSIII(S:A*,O:B*,S:C*,I:D*,I:E*,I:F*EA)\n"
                        "144 PII(P:A*,I:B*,I:C*EA)\n"
                        "145 IP(I:A*,P:B*)\n"
                        "146 IPI(I:A*,P:B*,I:C*EA)\n"
                        "147 SSSI(S:A*,S:B*,S:C*,I:D*)\n"
                        "148 SSSII(S:A*,S:B*,S:C*,I:D*,I:E*EA)\n"
                        "149 Odd(X:a)\n";

// An action in short: id | first, second, third object | the three
// integers | the point | the two strings.
std::string Describe(const CScriptAction& a)
{
    // Sel gives "." for an empty selector, so a default record reads "0|. . .|0,0,0|0,0||". The
    // separators are fixed, so a value stored in the wrong field changes the text: PII leaves
    // m_int1 alone and shows "0,3,30", not "3,30,0".
    return std::to_string(a.m_id) + "|" + Sel(a.m_selector1) + " " + Sel(a.m_selector2) + " " + Sel(a.m_selector3) +
           "|" + std::to_string(a.m_int1) + "," + std::to_string(a.m_int2) + "," + std::to_string(a.m_int3) + "|" +
           std::to_string(a.m_point.x) + "," + std::to_string(a.m_point.y) + "|" + std::string(a.m_string1) + "|" +
           std::string(a.m_string2);
}

// The expected error text of a statement that parses without a report.
const char kNone[] = "";
const char kTooFew[] = "Too few Parameters Line Number:1\n";
// The record of a fatal check of kinds 34 and 36.
const char kMarker[] = "-1|. . .|0,-1,0|-1,-1||";

// One compiler serves a whole test. Parse can be called again and again on it because it clears
// the one thing that would carry over into the comparisons, the collected error text.
class ActionParserTest : public CompilerTest {
protected:
    // The lists have to be handed over in one call: Start writes them out first and only then
    // builds the game and the compiler that read them. EA is served as well, because the integer
    // parameters marked *EA take symbols from it; ENEMY reads as 30 in the table below.
    void SetUp() override
    {
        Start({{"TRIGGER", compilertest::kTrigger},
               {"ACTION", kActions},
               {"OBJECT", compilertest::kObject},
               {"EA", "IDS\n30 ENEMY\n"}});
        // The parser adds the current line number to its messages. Fixing it at 1 is what makes
        // the "Line Number:1" endings in the expected texts hold.
        Compiler().m_lineNumber = 1;
    }
    CScriptAction Parse(const char* statement)
    {
        // Messages are appended to m_errorText, as the cases with two or more reports show.
        // Without this reset the errors of one statement would turn up in the comparison of the
        // next.
        Compiler().m_errorText.Empty();
        // The record comes back by value, so a test can keep it while it parses further
        // statements.
        return Compiler().ParseAction(statement);
    }
};

// Every row checks both the record and the error text, since a failed check still gives back a
// record, and how much of it is filled depends on the kind. Ids from 102 up are 100 plus the kind,
// so id 126 is reported as type 26; id 149 has a parameter letter the parser does not know and is
// reported as type -1.
TEST_F(ActionParserTest, ParametersByKind)
{
    struct Case {
        // The statement as a script would hold it, without a line end.
        const char* statement;
        // The whole collected text, in the order of the reports; a statement can leave several.
        const char* errors;
        // The record in the form Describe gives it.
        const char* action;
    };
    // "Too few Parameters" keeps the id and drops what was already read: ObjIntObj("A",7) shows
    // neither "A" nor 7. A "Missing parameter" report need not stop the reading: StrIntInt("s",,2)
    // keeps "s" and 2. A point separates its numbers with a dot, because commas separate
    // parameters. Joined strings put the later one first, so "foo","GLOBAL" becomes GLOBALfoo.
    // IntOnly takes its whole tail as one integer: "5,6" gives 5, "ENEMY" gives 30, but "ENEMY,6"
    // is neither a symbol nor a leading number and gives 0. An empty object parameter reads as
    // sc1, the number the object list gives Myself.
    const Case cases[] = {
        // 1, 2: points
        {"MoveToPoint([10.-20])", kNone, "23|. . .|0,0,0|10,-20||"},
        {"PointInt([5.6],ENEMY)", kNone, "102|. . .|30,0,0|5,6||"},
        {"PointInt()", kTooFew, "102|. . .|0,0,0|0,0||"},
        // 3, 4, 8: the second object, and the third
        {"ObjIntObj(\"A\",ENEMY,\"B\")", kNone, "103|. \"A\" \"B\"|30,0,0|0,0||"},
        {"ObjIntObj(\"A\",7)", kTooFew, "103|. . .|0,0,0|0,0||"},
        {"Attack(\"Guard\")", kNone, "3|. \"Guard\" .|0,0,0|0,0||"},
        {"Attack()", kNone, "3|. sc1 .|0,0,0|0,0||"},
        {"ObjObj(\"A\",\"B\")", kNone, "108|. \"A\" \"B\"|0,0,0|0,0||"},
        {"ObjObj(\"A\")", kTooFew, "108|. . .|0,0,0|0,0||"},
        // 5, 6: nothing; an integer tail reads its leading number
        {"Nothing()", kNone, "105|. . .|0,0,0|0,0||"},
        {"IntOnly(5,6)", kNone, "106|. . .|5,0,0|0,0||"},
        {"IntOnly(ENEMY)", kNone, "106|. . .|30,0,0|0,0||"},
        {"IntOnly(ENEMY,6)", kNone, "106|. . .|0,0,0|0,0||"},
        // 7, 9
        {"ObjPoint(\"A\",[1.2])", kNone, "107|. \"A\" .|0,0,0|1,2||"},
        {"ObjInt(\"A\",ENEMY)", kNone, "109|. \"A\" .|30,0,0|0,0||"},
        // 10: the inner action with the first object
        {"ActionOverride(\"A\",Attack(\"B\"))", kNone, "3|\"A\" \"B\" .|0,0,0|0,0||"},
        {"ActionOverride(\"A\",Jump(1))", "Action:Jump Not found.  Check for proper brackets. Line Number:1\n",
         "0|\"A\" . .|0,0,0|0,0||"},
        {"ActionOverride(\"A\")", kTooFew, "110|. . .|0,0,0|0,0||"},
        // 11 to 13: strings lose their first character; pairs join
        {"Str(\"x\")", kNone, "111|. . .|0,0,0|0,0|x|"},
        {"Str(xy)", kNone, "111|. . .|0,0,0|0,0|y|"},
        {"StrInt(\"a\",3)", kNone, "112|. . .|3,0,0|0,0|a|"},
        {"StrInt(,)", "Missing parameter 1 (string)\n Line Number:1\nMissing parameter 2 (int)\n Line Number:1\n",
         "112|. . .|0,0,0|0,0||"},
        {"Pair13(\"A\",\"B\",2)", kNone, "113|. . .|2,0,0|0,0|BA|"},
        {"SetGlobal(\"foo\",\"GLOBAL\",1)", kNone, "30|. . .|1,0,0|0,0|GLOBALfoo|"},
        // 14: both integers must be there
        {"IntInt(4,ENEMY)", kNone, "114|. . .|4,30,0|0,0||"},
        {"IntInt(,5)", "Missing parameter 1 (int)\n Line Number:1\n", "114|. . .|0,0,0|0,0||"},
        {"IntInt(4)", "Missing parameter 2 (int)\n Line Number:1\n", "114|. . .|0,0,0|0,0||"},
        // 15 to 18
        {"StrObj(\"f\",\"A\")", kNone, "115|. \"A\" .|0,0,0|0,0|f|"},
        {"StrObj(,\"A\")", "Must specify file name Line Number:1\n", "115|. \"A\" .|0,0,0|0,0||"},
        {"StrObj(\"f\")", kTooFew, "115|. . .|0,0,0|0,0||"},
        {"StrPoint(\"s\",[1.2])", kNone, "116|. . .|0,0,0|1,2|s|"},
        {"StrPointInt(\"s\",[1.2],3)", kNone, "117|. . .|3,0,0|1,2|s|"},
        {"StrStr(\"a\",\"b\")", kNone, "118|. . .|0,0,0|0,0|a|b"},
        // 19 to 24
        {"ObjIntInt(\"A\",1,2)", kNone, "119|. \"A\" .|1,2,0|0,0||"},
        {"StrIntInt(\"s\",,2)", "Missing parameter 2 (int)\n Line Number:1\n", "120|. . .|0,2,0|0,0|s|"},
        {"StrIII(,1,2,3)", "Missing parameter 1 (string)\n Line Number:1\nMust specify file name Line Number:1\n",
         "121|. . .|1,2,3|0,0||"},
        {"StrObjInt(\"s\",\"A\",5)", kNone, "122|. \"A\" .|5,0,0|0,0|s|"},
        {"StrObjInt(\"s\")", kTooFew, "122|. . .|0,0,0|0,0||"},
        {"StrObjII(\"s\",\"A\",5,6)", kNone, "123|. \"A\" .|5,6,0|0,0|s|"},
        {"StrObjIII(\"s\",\"A\",5,6,7)", kNone, "124|. \"A\" .|5,6,7|0,0|s|"},
        // 25, 30, 31, 33
        {"SSPI(\"a\",\"b\",[1.2],4)", kNone, "125|. . .|4,0,0|1,2|a|b"},
        {"SSSSI(\"a\",\"b\",\"c\",\"d\",5)", kNone, "130|. . .|5,0,0|0,0|ba|dc"},
        {"III(1,2,3)", kNone, "131|. . .|1,2,3|0,0||"},
        {"III(1,2)", kTooFew, "131|. . .|0,0,0|0,0||"},
        {"SSSS(\"a\",\"b\",\"c\",\"d\")", kNone, "133|. . .|0,0,0|0,0|ba|dc"},
        // 32 reads nothing
        {"SSS(\"a\",\"b\",\"c\")", kNone, "132|. . .|0,0,0|0,0||"},
        // 34: the first object; its fatal checks give the marker record
        {"OPI(\"A\",[1.2],3)", kNone, "134|\"A\" . .|3,0,0|1,2||"},
        {"OPI(\"A\")", "Missing Second Param Line Number:1\n", kMarker},
        {"OPI(\"A\",[1.2])", "Missing Third Parameter Line Number:1\n", kMarker},
        // 35 runs on into 36's steps after its second parameter
        {"PS([1.2],\"s\",\"A\",\"t\")", kNone, "135|. \"A\" .|0,0,0|1,2|t|"},
        {"PS([1.2],\"s\")", "Missing First Param Line Number:1\n", kMarker},
        {"PS()", kTooFew, "135|. . .|0,0,0|0,0||"},
        {"OS(\"A\",\"s\")", kNone, "136|. \"A\" .|0,0,0|0,0|s|"},
        {"OS()", "Missing First Param Line Number:1\n", kMarker},
        // 37 to 39
        {"OIII(\"A\",1,2,3)", kNone, "137|. \"A\" .|1,2,3|0,0||"},
        {"OIII(\"A\",1,2)", kTooFew, "137|. . .|0,0,0|0,0||"},
        {"SSII(\"a\",\"b\",1,2)", kNone, "138|. . .|1,2,0|0,0|a|b"},
        {"SSIII(\"a\",\"b\",1,2,3)", kNone, "139|. . .|1,2,3|0,0|a|b"},
        // 43
        {"SOSIII(\"a\",\"A\",\"b\",1,2,3)", kNone, "143|. \"A\" .|1,2,3|0,0|a|b"},
        {"SOSIII()",
         "Missing first parameter (string) Line Number:1\nMissing second parameter (objtype) Line Number:1\n"
         "Missing third parameter (string) Line Number:1\nMissing fourth parameter (int) Line Number:1\n"
         "Missing fifth parameter (int) Line Number:1\nMissing sixth parameter (int) Line Number:1\n",
         "143|. sc1 .|0,0,0|0,0||"},
        // 44 and 46 leave one integer out
        {"PII([1.2],3,ENEMY)", kNone, "144|. . .|0,3,30|1,2||"},
        {"IPI(1,[2.3],ENEMY)", kNone, "146|. . .|1,0,30|2,3||"},
        {"IPI(,[2.3],4)", "Missing parameter 1 (int)\n Line Number:1\nToo few Parameters Line Number:1\n",
         "146|. . .|0,0,0|0,0||"},
        // 48
        {"SSSII(\"a\",\"b\",\"c\",4,5)", kNone, "148|. . .|4,5,0|0,0|a|cb"},
        {"SSSII(\"a\",\"b\",\"c\")", "Missing 4th param (int) Line Number:1\n", "148|. . .|0,0,0|0,0||"},
        // kinds the parser does not read
        {"SSP(\"a\",\"b\",[1.2])", "Parser Error: Unhandled action parameter list type (26) Line Number:1\n",
         "126|. . .|0,0,0|0,0||"},
        {"SOS(\"a\",\"A\",\"b\")", "Parser Error: Unhandled action parameter list type (40) Line Number:1\n",
         "140|. . .|0,0,0|0,0||"},
        {"IP(1,[2.3])", "Parser Error: Unhandled action parameter list type (45) Line Number:1\n",
         "145|. . .|0,0,0|0,0||"},
        {"SSSI(\"a\",\"b\",\"c\",1)", "Parser Error: Unhandled action parameter list type (47) Line Number:1\n",
         "147|. . .|0,0,0|0,0||"},
        {"Odd(1)", "Parser Error: Unknown action parameter list type (-1) Line Number:1\n", "149|. . .|0,0,0|0,0||"},
        // names and brackets
        {"(x)", "Invalid action: No Opening bracket '(' Line Number:1\n", "0|. . .|0,0,0|0,0||"},
        {"", "Invalid action: No Opening bracket '(' Line Number:1\n", "0|. . .|0,0,0|0,0||"},
        {"Attack", "Invalid action: Nothing after opening bracket '(' Line Number:1\n", "3|. . .|0,0,0|0,0||"},
        {"Jump()", "Action:Jump Not found.  Check for proper brackets. Line Number:1\n", "0|. . .|0,0,0|0,0||"},
    };
    // The rows share one compiler, so the loop also shows that a failed statement does not disturb
    // the ones after it.
    for (const Case& c : cases) {
        // The errors are read after this call and before the next one, which empties them.
        const CScriptAction action = Parse(c.statement);
        // The statement is printed on a mismatch, as the row number alone would not be shown.
        EXPECT_EQ(Describe(action), c.action) << c.statement;
        // Compared even when nothing is expected, so an extra message on a good statement fails
        // the row.
        EXPECT_EQ(Errors(), c.errors) << c.statement;
    }
}

// Actions given as action parameters nest one call deeper each; past 32
// levels the rest is reported and read as a default action.
TEST_F(ActionParserTest, NestedActionsStopAt32Levels)
{
    // Builds the given number of ActionOverride calls around one Attack. nested(1) is
    // ActionOverride("A",Attack("B")): the Attack closes its own bracket and one more is added per
    // level, so the brackets balance at any depth.
    auto nested = [](int levels) {
        std::string text;
        // Only the opening halves are written here; the closing brackets follow in one run after
        // the innermost action.
        for (int i = 0; i < levels; ++i)
            text += "ActionOverride(\"A\",";
        return text + "Attack(\"B\")" + std::string(levels, ')');
    };
    // The deepest nesting that is still read in full: 32 overrides with the Attack inside the last
    // one.
    CScriptAction action = Parse(nested(32).c_str());
    // The record is the innermost action's, id 3 with its target "B" as second object. The
    // overrides leave only their actor, the first object "A"; their own id 110 does not show.
    EXPECT_EQ(Describe(action), "3|\"A\" \"B\" .|0,0,0|0,0||");
    EXPECT_EQ(Errors(), "");

    // One level more. The Attack is no longer read and a default action with id 0 takes its place,
    // so "B" is gone, while the overrides outside it still put in their first object.
    action = Parse(nested(33).c_str());
    EXPECT_EQ(Describe(action), "0|\"A\" . .|0,0,0|0,0||");
    // Reported once, not again by the 32 levels that return afterwards.
    EXPECT_EQ(Errors(), "Too many nested functions. Line Number:1\n");

    // Far past the limit. If the depth followed the text, 20000 nested calls could use up the
    // stack; the limit has to hold however long the statement is.
    action = Parse(nested(20000).c_str());
    // Id 0 again shows that the innermost action was replaced, as at 33 levels.
    EXPECT_EQ(action.m_id, 0);
}

} // namespace
