// Script source text as the compiler reads it (dialogue texts compiled at
// run time): a whole script, the same text as a dialogue condition after the
// split into one statement a line, and as an action text. The compiled
// script is written out and read back. The compiler's lists hold one
// declaration of every parameter-list kind, so that every reader is reached.
#include "FuzzResources.h"

#include "game/CVtxGame.h"
#include "script/CScriptCompiler.h"

#include <cstdlib>

namespace {

// Each entry is an id, one blank and a declaration. Fill cuts at the blank, so "16401
// HPGT(I:Value*)" becomes id 16401 with the name "HPGT(I:Value*)". The seeds call triggers by
// these names, so a renamed entry no longer matches its seed.
const char* const kTriggers[] = {
    "16419 True()",        "16412 See(O:Object*)",         "16399 Global(S:Name*,S:Area*,I:Value*)",
    "16400 Class(O:Object*,I:Class*CLASS)", "16401 HPGT(I:Value*)", "16402 Between(I:Low*,I:High*)",
    "16403 Range(O:Object*,I:Low*,I:High*)", "16404 Wide(O:Object*,I:A*,I:B*,I:C*)", "16405 Named(S:Name*)",
    "16406 Count(S:Name*,I:Value*)", "16407 Item(S:Item*,O:Object*)", "16408 Pair(S:A*,S:B*)",
    "16409 Carries(S:Item*,O:Object*,I:Count*)", "16410 Both(S:A*,S:B*,S:C*,S:D*)",
    "16411 BothValue(S:A*,S:B*,S:C*,S:D*,I:Value*)", "16413 Near(O:Object*,P:Point*,I:Range*)",
    "16414 At(P:Point*)",
};

// Same layout as the triggers. The letter before each colon is the parameter's kind.
// ActionOverride is the one entry with an A parameter, a nested action, and the last entry, Odd,
// has a kind letter that no other declaration uses.
const char* const kActions[] = {
    "3 Attack(O:Target*)", "23 MoveToPoint(P:Point*)", "30 SetGlobal(S:Name*,S:Area*,I:Value*)",
    "102 PointInt(P:A*,I:B*)", "103 ObjIntObj(O:A*,I:B*,O:C*)", "105 Nothing()", "106 IntOnly(I:A*EA)",
    "107 ObjPoint(O:A*,P:B*)", "108 ObjObj(O:A*,O:B*)", "109 ObjInt(O:A*,I:B*)", "110 ActionOverride(O:A*,A:B*)",
    "111 Str(S:A*)", "112 StrInt(S:A*,I:B*)", "114 IntInt(I:A*,I:B*)", "115 StrObj(S:A*,O:B*)",
    "116 StrPoint(S:A*,P:B*)", "117 StrPointInt(S:A*,P:B*,I:C*)", "118 StrStr(S:A*,S:B*)",
    "119 ObjIntInt(O:A*,I:B*,I:C*)", "120 StrIntInt(S:A*,I:B*,I:C*)", "121 StrIII(S:A*,I:B*,I:C*,I:D*)",
    "122 StrObjInt(S:A*,O:B*,I:C*)", "123 StrObjII(S:A*,O:B*,I:C*,I:D*)", "124 StrObjIII(S:A*,O:B*,I:C*,I:D*,I:E*)",
    "125 SSPI(S:A*,S:B*,P:C*,I:D*)", "126 SSP(S:A*,S:B*,P:C*)", "130 SSSSI(S:A*,S:B*,S:C*,S:D*,I:E*)",
    "131 III(I:A*,I:B*,I:C*)", "132 SSS(S:A*,S:B*,S:C*)", "133 SSSS(S:A*,S:B*,S:C*,S:D*)", "134 OPI(O:A*,P:B*,I:C*)",
    "135 PS(P:A*,S:B*)", "136 OS(O:A*,S:B*)", "137 OIII(O:A*,I:B*,I:C*,I:D*)", "138 SSII(S:A*,S:B*,I:C*,I:D*)",
    "139 SSIII(S:A*,S:B*,I:C*,I:D*,I:E*)", "143 SOSIII(S:A*,O:B*,S:C*,I:D*,I:E*,I:F*)", "144 PII(P:A*,I:B*,I:C*)",
    "146 IPI(I:A*,P:B*,I:C*)", "148 SSSII(S:A*,S:B*,S:C*,I:D*,I:E*)", "149 Odd(X:a)",
};

// Objects carry no parameter list, yet the seeds nest them, as in Nearest(LastSeenBy(...)).
const char* const kObjects[] = {"1 Myself", "2 LastSeenBy", "3 Nearest"};

// N is deduced from the array, so a table can grow without a count to keep in step.
template <size_t N>
void Fill(CIdsSymbolList& list, const char* const (&lines)[N])
{
    for (const char* line : lines) {
        const CString text = line;
        // Only the first blank counts. A line without one would give -1, and Mid(0) would then
        // keep the whole line as the name.
        const int blank = text.Find(' ');
        auto* symbol = new CIdsSymbol;
        // atoi stops at the blank, so the id is read from the uncut line.
        symbol->m_id = std::atoi(line);
        symbol->m_name = text.Mid(blank + 1);
        list.m_symbols.AddTail(symbol);
    }
}

// The one compiler of the process, its lists filled, and the game whose
// IDS cache the integer reader asks.
CScriptCompiler& Compiler()
{
    // The static's initialiser runs on the first call only, so the lists are filled once and not
    // appended to again for each input. The compiler is not deleted, which keeps the returned
    // reference valid until the process ends.
    static CScriptCompiler* compiler = [] {
        fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
        bench.App().m_pVtxGame = new CVtxGame;   // the application deletes it
        auto* made = new CScriptCompiler;
        Fill(made->m_triggerList, kTriggers);
        Fill(made->m_actionList, kActions);
        Fill(made->m_objectList, kObjects);
        return made;
    }();
    return *compiler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fetched before the run, so the one-time set-up is not part of the first input's run.
    CScriptCompiler& compiler = Compiler();
    // The explicit length keeps NUL bytes inside the text instead of ending it at the first one.
    const CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    fuzz::RunInput([&] {
        const CCompiledScript* script = compiler.CompileText(text);
        BYTE* buffer = nullptr;
        DWORD length = 0;
        // The buffer comes back for the caller to free with delete[]. It starts as null, so the
        // delete does nothing if no buffer was made.
        script->WriteToBuffer(buffer, length);
        CCompiledScript read;
        read.LoadFromBuffer(reinterpret_cast<const char*>(buffer), static_cast<int32_t>(length));
        delete[] buffer;

        // CompileText above had the text unsplit; the condition and the action compile both take
        // this split form.
        const CString lines = SplitStatementsIntoLines(text);
        CScriptCondition condition;
        condition.AppendCopies(*compiler.CompileConditionText(lines));
        CScriptResponse response;
        // A null result leaves the response as it was constructed.
        if (const CScriptResponse* compiled = compiler.CompileActionText(lines))
            response = *compiled;
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back("IF\n  True()\nTHEN\n  RESPONSE #100\n    SetGlobal(\"foo\",\"GLOBAL\",1)\nEND\n");
    // Adds a negated trigger, a second trigger, a point with a negative part and two responses, 30
    // and 70.
    seeds.push_back("IF\n  !See([30][10.30.5])\n  Global(\"done\",\"LOCALS\",0)\nTHEN\n  RESPONSE #30\n"
                    "    Attack(\"Guard\")\n    MoveToPoint([10.-20])\n  RESPONSE #70\n"
                    "    SetGlobal(\"done\",\"LOCALS\",1)\nEND\n");
    // Triggers without an IF, several to a line, for the condition path after the split. The
    // selector nests two objects around a ten-part bracket followed by a second bracket.
    seeds.push_back("See(Nearest(LastSeenBy([ENEMY.1.2.3.4.5.6.7.8.9][1.2.3.4]))) Wide(Myself,1,2,3) "
                    "Carries(\"a\",Myself,4) BothValue(\"a\",\"b\",\"c\",\"d\",5) Near(\"G\",[1.2],3)");
    // Actions alone, for the action path. ActionOverride is nested in itself, PS gets four
    // arguments for its two parameters, and OPI gets one for its three.
    seeds.push_back("ActionOverride(\"A\",ActionOverride(\"B\",Attack(Myself))) PS([1.2],\"s\",\"A\",\"t\") "
                    "IPI(1,[2.3],4) SOSIII(\"a\",\"A\",\"b\",1,2,3) SSSII(\"a\",\"b\",\"c\",4,5) OPI(\"A\")");
    // Keywords out of order, comments after and between them, and Attack without its target.
    seeds.push_back("THEN\nIF\nRESPONSE #5\nEND\n// comment\nIF // c\nTHEN\nAttack()\nEND");
}
