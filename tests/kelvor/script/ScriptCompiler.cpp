// The script compiler's entries and line driver: whole scripts into the
// exact compiled text, condition and action texts, the blocks and modes, the
// error text with its line numbers, the file entries, and the split of
// dialogue texts into one statement a line.
#include "kelvor/script/CompilerTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using compilertest::kEmptySelector;

std::string Written(const CCompiledScript& script)
{
    BYTE* buffer = nullptr;
    DWORD length = 0;
    script.WriteToBuffer(buffer, length);
    std::string text(reinterpret_cast<const char*>(buffer), length);
    delete[] buffer;
    return text;
}

std::string S(const CString& text)
{
    return static_cast<LPCSTR>(text);
}

const std::string B = kEmptySelector;
const std::string T1 = "SC\nCR\nCO\nTR\n16419 0 0 0 0 [0,0] \"\" \"\" " + B + "TR\nCO\nRS\nRE\n100AC\n30" + B + B + B +
                       "1 0 0 0 0\"GLOBALfoo\" \"\" AC\nRE\nRS\nCR\nSC\n";
const std::string G = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"Guard\"OB\n";
const std::string SEE = "OB\n30 0 0 0 0 0 0 0 0 0 0 0 0 0 [10.30.5.-1] \"\"OB\n";
const std::string S2 = "SC\nCR\nCO\nTR\n16412 0 1 0 0 [0,0] \"\" \"\" " + SEE + "TR\nTR\n16399 0 0 0 0 [0,0] \"LOCALSdone\" \"\" " +
                       B + "TR\nCO\nRS\nRE\n30AC\n3" + B + G + B + "0 0 0 0 0\"\" \"\" AC\nAC\n23" + B + B + B +
                       "0 10 -20 0 0\"\" \"\" AC\nRE\nRE\n70AC\n30" + B + B + B +
                       "1 0 0 0 0\"LOCALSdone\" \"\" AC\nRE\nRS\nCR\nSC\n";

class ScriptCompilerTest : public CompilerTest {
protected:
    void SetUp() override { StartWithFixtureLists(); }

    std::vector<int16_t> Ids(const CScriptResponse& response)
    {
        std::vector<int16_t> ids;
        for (POSITION pos = response.m_actions.GetHeadPosition(); pos != nullptr;)
            ids.push_back(response.m_actions.GetNext(pos)->m_id);
        return ids;
    }
    int Blocks() { return Compiler().m_compiledScript->m_blocks.GetCount(); }
};

TEST_F(ScriptCompilerTest, AScriptCompilesToTheExactTextTheReaderReads)
{
    CCompiledScript* script =
        Compiler().CompileText("IF\n  True()\nTHEN\n  RESPONSE #100\n    SetGlobal(\"foo\",\"GLOBAL\",1)\nEND\n");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Written(*script), T1);
    ASSERT_EQ(script->m_blocks.GetCount(), 1);
    EXPECT_EQ(script->m_blocks.GetHead()->m_responseSet.m_totalWeight, 100);
}

TEST_F(ScriptCompilerTest, ABlockWithTwoResponsesAndARegionCompilesToTheReadersText)
{
    CCompiledScript* script = Compiler().CompileText(
        "IF\n  !See([30][10.30.5])\n  Global(\"done\",\"LOCALS\",0)\nTHEN\n  RESPONSE #30\n    Attack(\"Guard\")\n"
        "    MoveToPoint([10.-20])\n  RESPONSE #70\n    SetGlobal(\"done\",\"LOCALS\",1)\nEND\n");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Errors(), "");
    const std::string text = Written(*script);
    EXPECT_EQ(text.size(), 750u);
    EXPECT_EQ(text, S2);

    ASSERT_EQ(script->m_blocks.GetCount(), 1);
    const CScriptConditionResponse* block = script->m_blocks.GetHead();
    const CScriptResponseSet& set = block->m_responseSet;
    EXPECT_EQ(set.m_totalWeight, 100);
    ASSERT_EQ(set.m_responses.GetCount(), 2);
    EXPECT_EQ(set.m_responses.GetHead()->m_weight, 30);
    EXPECT_EQ(set.m_responses.GetTail()->m_weight, 70);
    EXPECT_EQ(Ids(*set.m_responses.GetHead()), (std::vector<int16_t>{3, 23}));

    // The compiled selector is the one the reader makes of the text, region
    // included: a circle at (10, 40) of radius 5 in search space.
    CCompiledScript read;
    read.LoadFromBuffer(S2.data(), static_cast<int32_t>(S2.size()));
    ASSERT_EQ(read.m_blocks.GetCount(), 1);
    const CAIObjectType& compiled = block->m_condition.m_triggers.GetHead()->m_selector;
    const CAIObjectType& loaded = read.m_blocks.GetHead()->m_condition.m_triggers.GetHead()->m_selector;
    EXPECT_TRUE(compiled.IsIdentical(loaded));
    ASSERT_EQ(compiled.m_regionKind, CAIObjectType::REGION_CIRCLE);
    EXPECT_EQ(compiled.m_circle[0], 10);
    EXPECT_EQ(compiled.m_circle[1], 40);
    EXPECT_EQ(compiled.m_circle[2], 5);
    // And the text read back writes itself again.
    EXPECT_EQ(Written(read), S2);
}

TEST_F(ScriptCompilerTest, ActionTextsGiveOneResponseOfWeight100)
{
    CScriptResponse* response = Compiler().CompileActionText("MoveToPoint([10])");
    ASSERT_NE(response, nullptr);
    ASSERT_EQ(response->m_actions.GetCount(), 1);
    EXPECT_EQ(response->m_actions.GetHead()->m_id, 23);
    EXPECT_EQ(response->m_actions.GetHead()->m_point.x, 0);
    EXPECT_EQ(response->m_actions.GetHead()->m_point.y, 0);
    EXPECT_EQ(Errors(), "Illegal Point.  Proper format: [X.Y] Line Number:1\n");

    struct Case {
        const char* text;
        int32_t x, y;
    };
    for (const Case& c : {Case{"MoveToPoint([10.-20])", 10, -20}, Case{"MoveToPoint([70000.0])", 4464, 0}}) {
        response = Compiler().CompileActionText(c.text);
        ASSERT_EQ(response->m_actions.GetCount(), 1);
        EXPECT_EQ(response->m_actions.GetHead()->m_point.x, c.x) << c.text;
        EXPECT_EQ(response->m_actions.GetHead()->m_point.y, c.y) << c.text;
        EXPECT_EQ(Errors(), "");
    }

    // Two lines, one response; messages carry their lines.
    response = Compiler().CompileActionText("Jump()\nAttack(\"Guard\")\r\nHop()");
    EXPECT_EQ(response->m_weight, 100);
    EXPECT_EQ(Ids(*response), (std::vector<int16_t>{0, 3, 0}));
    EXPECT_EQ(Errors(), "Action:Jump Not found.  Check for proper brackets. Line Number:1\n"
                        "Action:Hop Not found.  Check for proper brackets. Line Number:3\n");

    // A RESPONSE line drops what came before it.
    response = Compiler().CompileActionText("Attack(\"A\")\nRESPONSE #40\nMoveToPoint([1.2])\n");
    EXPECT_EQ(response->m_weight, 40);
    EXPECT_EQ(Ids(*response), (std::vector<int16_t>{23}));
    EXPECT_EQ(Errors(), "");

    // A RESPONSE without "#" is a statement for the action parser.
    response = Compiler().CompileActionText("RESPONSE100");
    EXPECT_EQ(Ids(*response), (std::vector<int16_t>{0}));
    EXPECT_EQ(Errors(), "Action:RESPONSE100 Not found.  Check for proper brackets. Line Number:1\n");

    // "end" is no keyword: the action parser reports it and adds action 0.
    response = Compiler().CompileActionText("Attack(\"A\")\nend\n");
    EXPECT_EQ(Ids(*response), (std::vector<int16_t>{3, 0}));
    EXPECT_EQ(Errors(), "Action:end Not found.  Check for proper brackets. Line Number:2\n");

    // The text's own block closes the response: the result is null.
    EXPECT_EQ(Compiler().CompileActionText("END\nIF\nTHEN\nEND\n"), nullptr);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScriptCompilerTest, ConditionTexts)
{
    CScriptCondition* condition = Compiler().CompileConditionText("");
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->m_triggers.GetCount(), 0);
    EXPECT_EQ(Errors(), "");

    condition = Compiler().CompileConditionText("True()\n// only a comment\n!See(\"Guard\") // who\n");
    ASSERT_EQ(condition->m_triggers.GetCount(), 2);
    EXPECT_EQ(condition->m_triggers.GetTail()->m_flags, CScriptTrigger::FLAG_NEGATE);
    EXPECT_EQ(std::string(condition->m_triggers.GetTail()->m_selector.m_name), "Guard");
    EXPECT_EQ(Errors(), "");

    // After a THEN there is no response for an action: it is reported and
    // dropped.
    condition = Compiler().CompileConditionText("True()\nTHEN\nAttack(\"Guard\")\n");
    EXPECT_EQ(condition->m_triggers.GetCount(), 1);
    EXPECT_EQ(Compiler().m_response, nullptr);
    EXPECT_EQ(Errors(), "Action outside of a RESPONSE. Line Number:3\n");
}

TEST_F(ScriptCompilerTest, TheLineDriverKeepsItsModes)
{
    // Keywords out of place.
    Compiler().CompileText("END");
    EXPECT_EQ(Errors(), "Misplaced END. Line Number:1\n");
    Compiler().CompileText("THEN\nIF\n");
    EXPECT_EQ(Errors(), "Misplaced THEN. Line Number:1\nCan not nest IF statements. Check for missing END. Line Number:2\n");
    Compiler().CompileText("RESPONSE #5\nTrue()\n\n");
    EXPECT_EQ(Errors(), "Misplaced RESPONSE. Line Number:1\nStatement out side of IF END. Line Number:2\n");

    // A second IF before THEN: the triggers after it fill the open
    // condition, and the block is added at END.
    Compiler().CompileText("IF\nTrue()\nIF\nSee(\"A\")\nTHEN\nRESPONSE #1\nEND\n");
    EXPECT_EQ(Errors(), "Can not nest IF statements. Check for missing END. Line Number:3\n");
    ASSERT_EQ(Blocks(), 1);
    EXPECT_EQ(Compiler().m_compiledScript->m_blocks.GetHead()->m_condition.m_triggers.GetCount(), 2);

    // A misplaced THEN breaks every later line of the text.
    Compiler().CompileText("THEN\nIF\nTrue()\nTHEN\nRESPONSE #1\nAttack(\"A\")\nEND\n\n");
    EXPECT_EQ(Errors(), "Misplaced THEN. Line Number:1\n"
                        "Can not nest IF statements. Check for missing END. Line Number:2\n"
                        "Unknown Mode Line Number:3\n"
                        "Misplaced THEN. Line Number:4\n"
                        "Misplaced RESPONSE. Line Number:5\n"
                        "Unknown Mode Line Number:6\n"
                        "Misplaced END. Line Number:7\n");
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Compiler().CompileLine("True()"), CScriptCompiler::MODE_BROKEN);

    // Keywords after normalisation: blanks and comments around them go;
    // lower case is a statement.
    Compiler().CompileText(" IF // start\n\tTrue()\n THEN\nRESPONSE # 50\nAttack(\"A\")\n  END  \nend\n");
    EXPECT_EQ(Errors(), "Statement out side of IF END. Line Number:7\n");
    ASSERT_EQ(Blocks(), 1);
    EXPECT_EQ(Compiler().m_compiledScript->m_blocks.GetHead()->m_responseSet.m_totalWeight, 50);

    // Actions between THEN and the first RESPONSE have no response.
    Compiler().CompileText("IF\nTHEN\nAttack(\"A\")\nRESPONSE\nAttack(\"B\")\nEND\n");
    EXPECT_EQ(Errors(), "Action outside of a RESPONSE. Line Number:3\n");
    ASSERT_EQ(Blocks(), 1);
    const CScriptResponseSet& set = Compiler().m_compiledScript->m_blocks.GetHead()->m_responseSet;
    ASSERT_EQ(set.m_responses.GetCount(), 1);
    EXPECT_EQ(set.m_responses.GetHead()->m_weight, 0);
    EXPECT_EQ(Ids(*set.m_responses.GetHead()), (std::vector<int16_t>{3}));

    // A block whose END never comes is not added; the next compile starts
    // afresh.
    Compiler().CompileText("IF\nTrue()\nTHEN\nRESPONSE #1\nAttack(\"A\")\n");
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Compiler().m_mode, CScriptCompiler::MODE_RESPONSES);
    Compiler().CompileText("IF\nTHEN\nEND\nIF\nTHEN\nEND");
    EXPECT_EQ(Blocks(), 2);
    EXPECT_EQ(Compiler().m_lineNumber, 6);
}

TEST_F(ScriptCompilerTest, FileEntries)
{
    m_dir.WriteFile("src/whole.baf", "IF\r\nTrue()\r\nTHEN\r\nRESPONSE #100\r\nAttack(\"A\")\r\nEND");
    m_dir.WriteFile("src/more.baf", "IF\nTHEN\nRESPONSE #1\nJump()\nEND\n");
    m_dir.WriteFile("src/condition.baf", "True()\nSee(\"A\")\n");
    m_dir.WriteFile("src/responses.baf", "Attack(\"A\")\nRESPONSE #20\nAttack(\"B\")\nRESPONSE #30\nMoveToPoint([1.2])\n");
    m_dir.WriteFile("src/actions.baf", "Attack(\"A\")\nMoveToPoint([1.2])");

    Compiler().CompileFile(".\\src\\whole.baf", TRUE);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Blocks(), 1);
    EXPECT_EQ(Compiler().m_lineNumber, 6);
    // Without reset the blocks are appended and the lines go on.
    Compiler().CompileFile(".\\src\\more.baf", FALSE);
    EXPECT_EQ(Blocks(), 2);
    EXPECT_EQ(Errors(), "Action:Jump Not found.  Check for proper brackets. Line Number:10\n");

    Compiler().CompileConditionFile(".\\src\\condition.baf");
    EXPECT_EQ(Compiler().m_condition->m_triggers.GetCount(), 2);
    EXPECT_EQ(Errors(), "");

    Compiler().CompileResponseSetFile(".\\src\\responses.baf");
    EXPECT_EQ(Errors(), "Action outside of a RESPONSE. Line Number:1\n");
    ASSERT_NE(Compiler().m_responseSet, nullptr);
    EXPECT_EQ(Compiler().m_responseSet->m_responses.GetCount(), 1);   // the last is still open
    EXPECT_EQ(Compiler().m_responseSet->m_totalWeight, 20);
    EXPECT_EQ(Compiler().m_response->m_weight, 30);

    Compiler().CompileActionFile(".\\src\\actions.baf");
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Compiler().m_response->m_weight, 0);
    EXPECT_EQ(Ids(*Compiler().m_response), (std::vector<int16_t>{3, 23}));

    // A file that cannot be opened compiles nothing.
    Compiler().CompileFile(".\\src\\missing.baf", TRUE);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Errors(), "");
    Compiler().CompileActionFile(".\\src\\missing.baf");
    EXPECT_EQ(Compiler().m_response->m_actions.GetCount(), 0);
    EXPECT_EQ(Compiler().m_lineNumber, 0);
}

TEST_F(ScriptCompilerTest, ReadLineStopsAtTheNewline)
{
    m_dir.WriteFile("lines.txt", "ab\n\ncd");
    CFile file;
    ASSERT_TRUE(file.Open(".\\lines.txt", CFile::modeRead));
    CString line;
    EXPECT_EQ(Compiler().ReadLine(file, line), 1u);
    EXPECT_EQ(S(line), "ab");
    line.Empty();
    EXPECT_EQ(Compiler().ReadLine(file, line), 1u);
    EXPECT_EQ(S(line), "");
    EXPECT_EQ(Compiler().ReadLine(file, line), 0u);
    EXPECT_EQ(S(line), "cd");
}

TEST(SplitStatementsIntoLines, EachTopLevelCallEndsItsLine)
{
    struct Case {
        const char* text;
        const char* lines;
    };
    const Case cases[] = {
        {"", ""},
        {"A(B(1)) C(2)", "A(B(1))\n C(2)\n"},
        {"A()\nB()\n", "A()\nB()\n"},
        {"A()\nB()", "A()\nB()\n"},
        {"Global(\"a(\",\"b\",1)", "Global(\"a(\",\"b\",1)"},   // brackets in quotes count too
        {"x) A()", "x) A()"},   // a stray bracket leaves the depth below 0
        {"NoCall", "NoCall"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(SplitStatementsIntoLines(c.text)), c.lines) << c.text;
}

} // namespace
