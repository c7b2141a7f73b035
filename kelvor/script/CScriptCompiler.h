// The script compiler: trigger and action texts into conditions and
// responses. The dialogue compiles its texts through it when first needed.
//
// Until the script language's own compiler is built, this class holds its
// least body: each non-blank line of a condition text becomes one stand-in
// trigger that carries a fixed answer ("True()" holds, "False()" fails, a
// line given an answer with SetFixedTrigger has that answer, any other line
// fails); each line of an action text that was given an action id with
// SetFixedAction becomes that action, any other line is dropped. The fixed
// tables are process-wide and are set by tests before the game runs (one
// thread).
#pragma once

#include "script/CCompiledScript.h"

#include "mfc/Afx.h"

#include <cstdint>

class CScriptCompiler {
public:
    // The id of the stand-in trigger; its m_int1 is its answer (0 fails).
    static constexpr int16_t kStandInTrigger = 0x3FFF;

    CScriptCompiler() = default;
    CScriptCompiler(const CScriptCompiler&) = delete;
    CScriptCompiler& operator=(const CScriptCompiler&) = delete;

    // Compiles the trigger lines of the text; the result is the condition
    // under construction, kept by the compiler.
    CScriptCondition& CompileConditionText(const CString& text);
    // Compiles the action lines of the text into a response of weight 100,
    // kept by the compiler.
    CScriptResponse& CompileActionText(const CString& text);

    // The stand-in's fixed answers (lines compared after trimming blanks).
    static void SetFixedTrigger(const CString& line, BOOL bHolds);
    static void SetFixedAction(const CString& line, int16_t nActionId);
    static void ClearFixedAnswers();

    CScriptCondition m_condition;
    CScriptResponse m_response;
};

// The text with a line break after each top-level closing bracket (unless a
// line break follows already); an empty text stays empty.
CString SplitStatementsIntoLines(const CString& text);
