// The trigger parser: one statement of a condition, by the parameter-list
// kind of its TRIGGER declaration, into the trigger added to the condition;
// the messages of missing and wrong parameters and which of them keep the
// trigger out.
#include "kelvor/script/CompilerTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using compilertest::Sel;

// Compiles short condition statements against a small set of symbol tables and compares two
// results: the exact error text, and the trigger left in the condition. The fixture loads the
// tables before each test, the table-driven test turns the added trigger into one line of text for
// comparison, and the last test calls the parser directly to check its return value. The
// declarations below decide how a statement is read: the letters before the colons give the
// parameter kinds, and a name after the asterisk, such as EA, is the list in which an integer's
// symbol is looked up.
const char kTriggers[] = "IDS\n"
                         "16419 True()\n"
                         "16412 See(O:Object*)\n"
                         "16399 Global(S:Name*,S:Area*,I:Value*)\n"
                         "16400 Class(O:Object*,I:Class*CLASS)\n"
                         "16401 HPGT(I:Value*EA)\n"
                         "16402 Between(I:Low*,I:High*EA)\n"
                         "16403 Range(O:Object*,I:Low*,I:High*EA)\n"
                         "16404 Wide(O:Object*,I:A*,I:B*EA,I:C*)\n"
                         "16405 Named(S:Name*)\n"
                         "16406 Count(S:Name*,I:Value*EA)\n"
                         "16407 Item(S:Item*,O:Object*)\n"
                         "16408 Pair(S:A*,S:B*)\n"
                         "16409 Carries(S:Item*,O:Object*,I:Count*EA)\n"
                         "16410 Both(S:A*,S:B*,S:C*,S:D*)\n"
                         "16411 BothValue(S:A*,S:B*,S:C*,S:D*,I:Value*EA)\n"
                         "16413 Near(O:Object*,P:Point*,I:Range*EA)\n"
                         "16414 At(P:Point*)\n"
                         "16415 Odd(X:a)\n";

// A trigger in short: id, flags, the three integers, the point, the two
// strings and the selector.
std::string Describe(const CScriptTrigger& t)
{
    // The quotes around the strings make an empty string, or a stray bracket kept in one, visible
    // in a failure message. For example, Wide(Myself,1,ENEMY,3) becomes "16404 0 1,30,3 0,0 '' ''
    // sc1".
    return std::to_string(t.m_id) + " " + std::to_string(t.m_flags) + " " + std::to_string(t.m_int1) + "," +
           std::to_string(t.m_int2) + "," + std::to_string(t.m_int3) + " " + std::to_string(t.m_point.x) + "," +
           std::to_string(t.m_point.y) + " '" + std::string(t.m_string1) + "' '" + std::string(t.m_string2) + "' " +
           Sel(t.m_selector);
}

// Gives each test its own freshly started compiler. Within one test all statements share it, so a
// row must not depend on what an earlier row left behind.
class TriggerParserTest : public CompilerTest {
protected:
    void SetUp() override
    {
        // ENEMY stands only in EA and THIEF only in CLASS, so the integer read shows which list
        // was searched. HPGT(ENEMY) gives 30, while Class(Myself,ENEMY) gives 0 without a message
        // because CLASS has no such symbol.
        Start({{"TRIGGER", kTriggers},
               {"ACTION", compilertest::kAction},
               {"OBJECT", compilertest::kObject},
               {"EA", "IDS\n30 ENEMY\n"},
               {"CLASS", "IDS\n5 THIEF\n"}});
    }
};

// A message does not by itself mean that the trigger is dropped. Named() and Carries(,,) report
// errors and are still added with empty or zero values, while See() and HPGT() leave the condition
// empty. Each row therefore states both results.
TEST_F(TriggerParserTest, StatementsByKind)
{
    struct Case {
        const char* statement;
        // The whole text in the order reported, compared character for character; an empty string
        // demands that nothing is reported.
        const char* errors;
        const char* trigger;   // null: nothing added
    };
    // Where four strings are given, each pair is joined with the second in front of the first:
    // "a","b","c","d" end as 'ba' and 'dc'. Global does the same with its area, so "done","LOCALS"
    // becomes 'LOCALSdone'.
    const Case cases[] = {
        // no parameters, one object, negation
        {"true()", "", "16419 0 0,0,0 0,0 '' '' ."},
        {"!See([30][10.30.5])", "", "16412 1 0,0,0 0,0 '' '' ea30"},
        {"See(\"Guard\")", "", "16412 0 0,0,0 0,0 '' '' \"Guard\""},
        {"See()", "Missing First Parameter Line Number:1\n", nullptr},
        // object and integer: the integer by the symbols of its own list
        {"Class(Myself,THIEF)", "", "16400 0 5,0,0 0,0 '' '' sc1"},
        {"Class(Myself,ENEMY)", "", "16400 0 0,0,0 0,0 '' '' sc1"},
        {"Class(\"Guard\")", "Missing Second Parameter Line Number:1\n", nullptr},
        {"Class(,5)", "Missing First Parameter Line Number:1\n", nullptr},
        // integers
        {"HPGT(-5)", "", "16401 0 -5,0,0 0,0 '' '' ."},
        {"HPGT(ENEMY)", "", "16401 0 30,0,0 0,0 '' '' ."},
        {"HPGT()", "Missing First Parameter Line Number:1\n", nullptr},
        {"Between(3,ENEMY)", "", "16402 0 3,30,0 0,0 '' '' ."},
        {"Between(3)", "Missing First Parameter Line Number:1\n", nullptr},
        {"Range(Myself,1,ENEMY)", "", "16403 0 1,30,0 0,0 '' '' sc1"},
        {"Range(Myself,1)", "Missing First Parameter Line Number:1\n", nullptr},
        // O,I,I,I: the second integer is one parameter, so a symbol reads
        {"Wide(Myself,1,ENEMY,3)", "", "16404 0 1,30,3 0,0 '' '' sc1"},
        {"Wide(\"G\")", "Missing All Int Parameters Line Number:1\n", nullptr},
        {"Wide(Myself,1)", "Missing second and third int Parameters Line Number:1\n", nullptr},
        {"Wide(Myself,1,2)", "Missing third int Parameter Line Number:1\n", nullptr},
        // strings: the first character is the quote, dropped whatever it is
        {"Named(\"x\")", "", "16405 0 0,0,0 0,0 'x' '' ."},
        // ... and an unquoted last parameter keeps the closing bracket
        {"Named(abc)", "", "16405 0 0,0,0 0,0 'bc)' '' ."},
        {"Named()", "Missing parameter 1 (string)\n Line Number:1\n", "16405 0 0,0,0 0,0 '' '' ."},
        {"Count(\"a\",)", "Missing parameter 2 (int)\n Line Number:1\n", "16406 0 0,0,0 0,0 'a' '' ."},
        {"Count(,ENEMY)", "Must specify first name Line Number:1\n", "16406 0 30,0,0 0,0 '' '' ."},
        {"Global(\"done\",\"LOCALS\",0)", "", "16399 0 0,0,0 0,0 'LOCALSdone' '' ."},
        {"Global(,,)", "Must specify first name Line Number:1\nMust specify second name Line Number:1\n"
                       "Missing parameter 3 (int)\n Line Number:1\n",
         "16399 0 0,0,0 0,0 '' '' ."},
        {"Item(\"Sword\",\"Guard\")", "", "16407 0 0,0,0 0,0 'Sword' '' \"Guard\""},
        {"Item(\"Sword\")", "Missing Second Parameter Line Number:1\n", nullptr},
        {"Pair(\"a\",\"b\")", "", "16408 0 0,0,0 0,0 'a' 'b' ."},
        {"Pair(,)", "Must specify first name Line Number:1\n", "16408 0 0,0,0 0,0 '' '' ."},
        {"Pair(\"a\"", "Must specify second name Line Number:1\n", "16408 0 0,0,0 0,0 'a' '' ."},
        // S,O,I and S,S,S,S,I read one parameter for the integer too
        {"Carries(\"Sword\",Myself,ENEMY)", "", "16409 0 30,0,0 0,0 'Sword' '' sc1"},
        {"Carries(\"Sword\",Myself,7,8)", "", "16409 0 7,0,0 0,0 'Sword' '' sc1"},
        {"Carries(,,)",
         "Missing first param (String) Line Number:1\nMissing second param (Obj) Line Number:1\n"
         "Missing parameter 3 (int)\n Line Number:1\n",
         "16409 0 0,0,0 0,0 '' '' sc1"},
        {"Both(\"a\",\"b\",\"c\",\"d\")", "", "16410 0 0,0,0 0,0 'ba' 'dc' ."},
        {"BothValue(\"a\",\"b\",\"c\",\"d\",ENEMY)", "", "16411 0 30,0,0 0,0 'ba' 'dc' ."},
        // object, point, integer
        {"Near(\"Guard\",[5.6],ENEMY)", "", "16413 0 30,0,0 5,6 '' '' \"Guard\""},
        {"Near(\"Guard\")", "Missing Second Param Line Number:1\n", nullptr},
        {"Near(\"Guard\",[5.6])", "Missing Third Parameter Line Number:1\n", nullptr},
        // kinds the parser does not read keep the trigger with its id
        {"At([1.2])", "Parser Error: Unknown trigger parameter list type (1) Line Number:1\n",
         "16414 0 0,0,0 0,0 '' '' ."},
        {"!Odd(1)", "Parser Error: Unknown trigger parameter list type (-1) Line Number:1\n",
         "16415 1 0,0,0 0,0 '' '' ."},
        // names and brackets
        {"See", "Invalid trigger: Nothing after opening bracket '(' Line Number:1\n", nullptr},
        {"(See)", "Invlaid trigger: No Opening bracket '(' Line Number:1\n", nullptr},
        {"!", "Invlaid trigger: No Opening bracket '(' Line Number:1\n", nullptr},
        {"Hear()", "Trigger:Hear Not found.  Check for proper brackets. Line Number:1\n", nullptr},
    };
    for (const Case& c : cases) {
        // The condition is expected even when its only trigger is rejected; rejection shows as an
        // empty trigger list, not as a null condition. The test only reads through this pointer
        // and does not delete it.
        const CScriptCondition* condition = Compiler().CompileConditionText(c.statement);
        ASSERT_NE(condition, nullptr);
        // The expected text belongs to this statement alone, so messages of earlier rows must not
        // pile up. Streaming the statement names the failing row, as the loop goes on after a
        // failed EXPECT.
        EXPECT_EQ(Errors(), c.errors) << c.statement;
        if (c.trigger == nullptr) {
            EXPECT_EQ(condition->m_triggers.GetCount(), 0) << c.statement;
        } else {
            // This has to be an ASSERT: the next line dereferences the head of the list, which
            // needs at least one trigger. The exact count also catches a statement that is added
            // twice.
            ASSERT_EQ(condition->m_triggers.GetCount(), 1) << c.statement;
            EXPECT_EQ(Describe(*condition->m_triggers.GetHead()), c.trigger) << c.statement;
        }
    }
}

// Covers the return value, which the table above cannot see because it goes through
// CompileConditionText: 1 when a trigger was added, -1 when it was refused for a missing object or
// an unknown name.
TEST_F(TriggerParserTest, ParseTriggerAnswersWhetherATriggerWasAdded)
{
    // Opened once for all four calls, so the triggers gather in the same condition.
    Compiler().StartCondition();
    EXPECT_EQ(Compiler().ParseTrigger("See(\"Guard\")"), 1);
    EXPECT_EQ(Compiler().ParseTrigger("See()"), -1);
    EXPECT_EQ(Compiler().ParseTrigger("Hear()"), -1);
    EXPECT_EQ(Compiler().ParseTrigger("True()"), 1);
    // See("Guard") and True() were added and the two refused calls left nothing behind, which
    // makes 2. A failure between them also does not stop a later statement from being added.
    EXPECT_EQ(Compiler().m_condition->m_triggers.GetCount(), 2);
}

} // namespace
