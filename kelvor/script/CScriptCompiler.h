// The script compiler: script source text into the compiled forms. A whole
// script of IF ... THEN ... RESPONSE ... END blocks becomes a compiled
// script, a list of trigger lines a condition, a list of action lines a
// response. Names become numbers through three IDS lists ("TRIGGER",
// "ACTION", "OBJECT") that each construction loads. Compilation never stops
// at an error: every problem is appended to the error text with its line
// number and the next line is compiled.
//
// The dialogue compiles its trigger and action texts at run time through a
// compiler it makes for the purpose; the store screen its item conditions.
// A compiler belongs to the thread that made it (the game-tick thread).
//
// The bodies are split by topic: CScriptCompiler.cpp (the object, its entry
// operations and the line driver), CScriptCompilerParameters.cpp (names,
// integers, points and object selectors), CScriptCompilerTriggers.cpp,
// CScriptCompilerActions.cpp, CScriptCompilerSignatures.cpp (IDS
// declarations and their kinds), CScriptCompilerHelpers.cpp (special cases
// and the IDS lists), CScriptCompilerWriter.cpp (compiled scripts back into
// source text); TextBeforeChar and TextAfterChar are in ScriptText.cpp.
#pragma once

#include "script/CCompiledScript.h"

#include "mfc/Afx.h"

#include <cstdint>

class CScriptCompiler {
public:
    // Kinds of a missing parameter (CheckParameter).
    enum ParameterKind : int32_t {
        KIND_POINT = 0,
        KIND_INT = 1,
        KIND_OBJTYPE = 2,
        KIND_ACTION = 3,
        KIND_STRING = 4,
    };

    // Modes of the line driver.
    static constexpr int16_t MODE_NONE = 0;        // outside any block
    static constexpr int16_t MODE_CONDITION = 1;   // after IF
    static constexpr int16_t MODE_RESPONSES = 2;   // after THEN
    static constexpr int16_t MODE_BROKEN = -1;     // after a misplaced THEN

    // How deep selector functions and actions given as parameters may nest
    // in the text; each level is one call deeper on the stack.
    static constexpr int32_t MAX_NESTING = 32;

    // Loads the three IDS lists; mode 0 and an empty compiled script.
    CScriptCompiler();
    CScriptCompiler(const CScriptCompiler&) = delete;
    CScriptCompiler& operator=(const CScriptCompiler&) = delete;
    ~CScriptCompiler();

    // Mode 0, line 0, a new empty compiled script, no condition, response
    // set or response, an empty error text.
    void Reset();

    // The text entries. Each starts with Reset and compiles the lines of the
    // text. The result is kept by the compiler (copy it out): the condition,
    // the response, the compiled script under construction; the response is
    // null when the text's own blocks have closed it.
    CScriptCondition* CompileConditionText(const CString& text);
    CScriptResponse* CompileActionText(const CString& text);
    CCompiledScript* CompileText(const CString& text);

    // The file entries: as the text entries on the lines of the file. A file
    // that cannot be opened compiles nothing. CompileFile without reset
    // appends to the compiled script and goes on counting lines.
    void CompileFile(const CString& fileName, BOOL reset);
    void CompileConditionFile(const CString& fileName);
    void CompileResponseSetFile(const CString& fileName);
    void CompileActionFile(const CString& fileName);

    // The line driver: one line of source; answers the mode after it.
    int16_t CompileLine(const CString& line);
    // Appends the message, " Line Number:", the line number and a newline to
    // the error text; answers -1.
    int32_t ReportError(const CString& message);
    // Reports an empty parameter text as missing; 1 when missing (or when
    // the number or kind is out of range), 0 when present.
    int32_t CheckParameter(const CString& text, int32_t number, int32_t kind);

    // A new empty condition under construction.
    void StartCondition();
    // Closes the response under construction into the response set (when
    // there is one) and opens a new one of the weight.
    void StartResponse(int16_t weight);
    // With a condition and a response set under construction: closes the
    // response into the set and appends a block of copies of both.
    void EndBlock();
    // Appends the bytes of the file to the text up to a newline (not
    // appended) or the end; answers the count of the last read (0 at the
    // end).
    UINT ReadLine(CFile& file, CString& text);

    // The trigger parser: adds the trigger of the statement to the condition
    // under construction; 1 when added, -1 when not.
    int32_t ParseTrigger(CString statement);
    // The action parser: the action of the statement (always a record).
    CScriptAction ParseAction(CString statement);

    // Names, integers, points and selectors of statements.
    int16_t LookupTrigger(const CString& name);
    int16_t LookupAction(const CString& name);
    uint8_t LookupSpecialCase(const CString& name);
    int32_t ParseInteger(const CString& text, const CString& idsName);
    POINT ParsePoint(const CString& text);
    CAIObjectType ParseObjectSelector(const CString& text);
    CAIObjectType ParseNestedSpecialCase(const CString& text);
    CAIObjectType ParseSpecialCase(const CString& name);

    // Loads TRIGGER, ACTION and OBJECT into the three lists; the folder is
    // not read. Answers 1.
    int32_t LoadIdsLists(const CString& folder);

    // Declarations of the IDS lists: a name, then parameters in brackets,
    // each a type letter, ":", a label and optionally "*" and the name of
    // the IDS list of its values. They use no state of the compiler.
    static CString GetFunctionName(const CString& declaration);
    // Parameter n (from 1; below 1 the first), trimmed; empty when absent.
    static CString GetParameter(const CString& declaration, int16_t n);
    static CString GetParameterType(const CString& parameter);
    static CString GetParameterIdsName(const CString& parameter);
    // Parameter n into parameter and, when it is not empty, its type into
    // type (answer 0); 1 when it is empty.
    static int32_t GetParameterAndType(const CString& declaration, int16_t n, CString& parameter, CString& type);
    // The parameter-list kind of a declaration: 5 without parameters, -1 for
    // a list of letters that no kind describes.
    static int32_t ClassifySignature(const CString& declaration);
    static int16_t ClassifyDeclaration(const CString& declaration);
    // The declaration of the symbol of that name (case ignored) or id;
    // empty when there is none.
    static CString FindDeclarationByName(const CIdsSymbolList& list, const CString& name);
    static CString FindDeclarationById(const CIdsSymbolList& list, int16_t id);

    // The characters before the first ch (the whole text without one), and
    // after it (empty without one).
    static CString TextBeforeChar(CString text, char ch);
    static CString TextAfterChar(CString text, char ch);

    // The script writer: a compiled script back into the source text that
    // the line driver reads (IF, trigger lines, THEN, RESPONSE #weight,
    // action lines, END), appended to the output text. Two entries, a loaded
    // script and a script in its compiled text form, which write the same
    // source for the same script. Trigger, action and special-case names
    // come from the three IDS lists; an integer parameter is written by its
    // symbol in the IDS list that its declaration names, or as a number.
    void WriteSourceFromScript(const CCompiledScript& script);
    // Answers 1.
    int32_t WriteSourceFromText(const CString& text);
    void WriteBlock(const CScriptConditionResponse& block);
    void WriteCondition(const CScriptCondition& condition);
    void WriteResponseSet(const CScriptResponseSet& responseSet);
    void WriteResponse(const CScriptResponse& response);
    // A trigger whose parameters the writer cannot name is reported once and
    // written with empty brackets; an action of such a kind is written with
    // empty brackets and no report.
    void WriteTrigger(const CScriptTrigger& trigger);
    void WriteAction(const CScriptAction& action);
    // The steps of the text entry, each given the content of one block ("CR",
    // "CO", "RS", "RE", "TR", "AC"): the records are read from it as the
    // compiled-script reader reads them and written as the loaded ones are.
    void WriteBlockFromText(const CString& content);
    void WriteConditionFromText(const CString& content);
    void WriteResponseSetFromText(const CString& content);
    void WriteResponseFromText(const CString& content);
    void WriteTriggerFromText(const CString& content);
    void WriteActionFromText(const CString& content);
    // Special-case functions outermost first around a quoted name or a
    // bracketed list of the nine values; a selector that every object fits
    // writes nothing inside them. Instance id and region are not written.
    void WriteSelector(const CAIObjectType& selector);
    // The same for the content of one "OB" block.
    void WriteSelectorFromText(const CString& content);
    // The value's symbol in the IDS list of that name (its first eight
    // characters), loaded for this one value; the number when the list or
    // the symbol is missing.
    void WriteIdsValue(int32_t value, const CString& idsName);
    // Appends the text to the output text; answers 1.
    int32_t EmitText(const CString& text);

    int16_t m_mode = MODE_NONE;
    int32_t m_lineNumber = 0;
    CCompiledScript* m_compiledScript = nullptr;     // owned; always present
    CScriptResponseSet* m_responseSet = nullptr;     // owned; started by THEN
    CScriptCondition* m_condition = nullptr;         // owned; started by IF
    CScriptResponse* m_response = nullptr;           // owned; started by RESPONSE
    CString m_errorText;
    CFile m_file;                                    // read by the file entries
    CString m_outputText;                            // filled by the script writer
    CIdsSymbolList m_actionList;
    CIdsSymbolList m_triggerList;
    CIdsSymbolList m_objectList;   // the special-case functions of selectors

private:
    // Hands each line of the text to the line driver.
    void CompileLines(CString text);
    // Opens the file and hands each of its lines to the line driver; false
    // when it cannot be opened.
    bool OpenFile(const CString& fileName);
    void CompileFileLines();

    // The levels of selector functions, and of actions given as action
    // parameters, being read now.
    int32_t m_selectorDepth = 0;
    int32_t m_actionDepth = 0;
};

// The text with a line break after each top-level call: after every ")"
// that closes the outermost bracket, unless a line break follows already. An
// empty text stays empty.
CString SplitStatementsIntoLines(const CString& text);
