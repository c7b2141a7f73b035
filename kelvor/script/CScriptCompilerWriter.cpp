// The script writer: compiled scripts back into script source, in the syntax
// the line driver reads. The text entry reads each trigger, action and
// selector block into its record, as the compiled-script reader does, and
// hands it to the same line writers as the loaded-script entry, so that the
// two entries cannot drift apart.
#include "script/CScriptCompiler.h"

#include "script/ScriptText.h"

#include <cstdio>

namespace {

// The nine selector values in the order of the source's bracket list, with
// the IDS lists that name them (the selector parser's order).
struct WrittenSelectorValue {
    const char* idsName;
    uint8_t CAIObjectType::*field;
};

constexpr WrittenSelectorValue kWrittenSelectorValues[] = {
    {"EA", &CAIObjectType::m_allegiance}, {"FACTION", &CAIObjectType::m_faction},
    {"TEAM", &CAIObjectType::m_team},     {"GENERAL", &CAIObjectType::m_general},
    {"RACE", &CAIObjectType::m_race},     {"CLASS", &CAIObjectType::m_class},
    {"SPECIFIC", &CAIObjectType::m_specific}, {"GENDER", &CAIObjectType::m_gender},
    {"ALIGN", &CAIObjectType::m_alignment},
};

// Length of the first string of a two-string parameter pair as the parsers
// store it: the second string (an area scope such as "GLOBAL") followed
// directly by the first.
constexpr int kJoinedFirstLength = 6;

CString TrimmedText(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

CString Number(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

CString Quoted(const CString& text)
{
    return "\"" + text + "\"";
}

// The name of the IDS list of parameter n of the declaration.
CString ParameterIdsList(const CString& declaration, int16_t n)
{
    return CScriptCompiler::GetParameterIdsName(CScriptCompiler::GetParameter(declaration, n));
}

// A joined string written back as the two quoted strings: its first six
// characters, then the rest (empty when it is shorter).
CString SplitJoinedString(const CString& joined)
{
    return Quoted(joined.Left(kJoinedFirstLength)) + "," + Quoted(joined.Mid(kJoinedFirstLength));
}

} // namespace

int32_t CScriptCompiler::EmitText(const CString& text)
{
    m_outputText += text;
    return 1;
}

void CScriptCompiler::WriteIdsValue(int32_t value, const CString& idsName)
{
    // Loaded for this value alone and discarded with it.
    const CIdsSymbolList list{CResourceName(idsName)};
    const CIdsSymbol* symbol = list.FindById(value);
    EmitText(symbol != nullptr ? symbol->m_name : Number(value));
}

void CScriptCompiler::WriteSelector(const CAIObjectType& selector)
{
    int functions = 0;
    while (functions < CAIObjectType::SPECIAL_CASE_COUNT && selector.m_specialCases[functions] != 0)
        ++functions;
    // The chain is stored innermost first; the source has the outermost
    // function first.
    for (int i = functions - 1; i >= 0; --i)
        EmitText(TrimmedText(FindDeclarationById(m_objectList, selector.m_specialCases[i])) + "(");

    const CString name = TrimmedText(selector.GetName());
    if (!name.IsEmpty()) {
        EmitText(Quoted(name));
    } else if (!CAIObjectType(0).MatchSelector(selector, FALSE, FALSE)) {
        // Each value is followed by a full stop, the last one too: the
        // selector parser reads the list so.
        EmitText("[");
        for (const WrittenSelectorValue& value : kWrittenSelectorValues) {
            WriteIdsValue(selector.*value.field, value.idsName);
            EmitText(".");
        }
        EmitText("]");
    }

    for (int i = 0; i < functions; ++i)
        EmitText(")");
}

void CScriptCompiler::WriteSelectorFromText(const CString& content)
{
    CAIObjectType selector;
    selector.ReadText(content);
    WriteSelector(selector);
}

void CScriptCompiler::WriteTrigger(const CScriptTrigger& trigger)
{
    const CString declaration = FindDeclarationById(m_triggerList, trigger.m_id);
    CString head = "\t";
    if ((trigger.m_flags & CScriptTrigger::FLAG_NEGATE) != 0)
        head += "!";
    EmitText(head + GetFunctionName(declaration) + "(");

    switch (ClassifyDeclaration(declaration)) {
    case 4:
        WriteSelector(trigger.m_selector);
        break;
    case 5:
        break;
    case 6:
        WriteIdsValue(trigger.m_int1, ParameterIdsList(declaration, 1));
        break;
    case 9:
        WriteSelector(trigger.m_selector);
        EmitText(",");
        WriteIdsValue(trigger.m_int1, ParameterIdsList(declaration, 2));
        break;
    case 13:
        EmitText(SplitJoinedString(trigger.m_string1) + ",");
        WriteIdsValue(trigger.m_int1, ParameterIdsList(declaration, 3));
        break;
    default:
        ReportError("Parser Error: Unknown statement");
        break;
    }
    EmitText(")\n");
}

void CScriptCompiler::WriteAction(const CScriptAction& action)
{
    const CString declaration = FindDeclarationById(m_actionList, action.m_id);
    EmitText("\t\t" + GetFunctionName(declaration) + "(");

    const auto point = [&] {
        char text[32];
        std::snprintf(text, sizeof(text), "[%d.%d]", action.m_point.x, action.m_point.y);
        EmitText(text);
    };
    const auto integer = [&](int32_t value, int16_t parameter) {
        WriteIdsValue(value, ParameterIdsList(declaration, parameter));
    };
    const auto comma = [&] { EmitText(","); };

    // Kinds the writer does not know (among them 10, whose inner action the
    // compiler stores in place of the statement) get empty brackets.
    const int32_t kind = ClassifySignature(declaration);
    switch (kind) {
    case 1:
        point();
        break;
    case 2:
        point();
        comma();
        integer(action.m_int1, 2);
        break;
    case 3:
        WriteSelector(action.m_selector2);
        comma();
        integer(action.m_int1, 2);
        comma();
        WriteSelector(action.m_selector3);
        break;
    case 4:
        WriteSelector(action.m_selector2);
        break;
    case 6:
        integer(action.m_int1, 1);
        break;
    case 7:
        WriteSelector(action.m_selector2);
        comma();
        point();
        break;
    case 8:
        WriteSelector(action.m_selector2);
        comma();
        WriteSelector(action.m_selector3);
        break;
    case 9:
        WriteSelector(action.m_selector2);
        comma();
        integer(action.m_int1, 2);
        break;
    case 11:
        EmitText(Quoted(action.m_string1));
        break;
    case 12:
        EmitText(Quoted(action.m_string1));
        comma();
        integer(action.m_int1, 2);
        break;
    case 13:
        EmitText(SplitJoinedString(action.m_string1));
        comma();
        integer(action.m_int1, 3);
        break;
    case 14:
        integer(action.m_int1, 1);
        comma();
        integer(action.m_int2, 2);
        break;
    case 20:
    case 21:
        EmitText(Quoted(action.m_string1));
        comma();
        integer(action.m_int1, 2);
        comma();
        integer(action.m_int2, 3);
        if (kind == 21) {
            comma();
            integer(action.m_int3, 4);
        }
        break;
    default:
        break;
    }
    EmitText(")\n");
}

void CScriptCompiler::WriteResponse(const CScriptResponse& response)
{
    char line[32];
    std::snprintf(line, sizeof(line), "\tRESPONSE #%d\n", response.m_weight);
    EmitText(line);
    for (POSITION pos = response.m_actions.GetHeadPosition(); pos != nullptr;)
        WriteAction(*response.m_actions.GetNext(pos));
}

void CScriptCompiler::WriteResponseSet(const CScriptResponseSet& responseSet)
{
    for (POSITION pos = responseSet.m_responses.GetHeadPosition(); pos != nullptr;)
        WriteResponse(*responseSet.m_responses.GetNext(pos));
}

void CScriptCompiler::WriteCondition(const CScriptCondition& condition)
{
    for (POSITION pos = condition.m_triggers.GetHeadPosition(); pos != nullptr;)
        WriteTrigger(*condition.m_triggers.GetNext(pos));
}

void CScriptCompiler::WriteBlock(const CScriptConditionResponse& block)
{
    EmitText("IF\n");
    WriteCondition(block.m_condition);
    EmitText("THEN\n");
    WriteResponseSet(block.m_responseSet);
    EmitText("END\n\n");
}

void CScriptCompiler::WriteSourceFromScript(const CCompiledScript& script)
{
    for (POSITION pos = script.m_blocks.GetHeadPosition(); pos != nullptr;)
        WriteBlock(*script.m_blocks.GetNext(pos));
}

// The text entry. Every walk over blocks goes through CScriptBlockWalk, as
// the compiled-script reader's walks do: it ends at the first empty block
// and after an unterminated one.

void CScriptCompiler::WriteTriggerFromText(const CString& content)
{
    CScriptTrigger trigger(0, 0);
    trigger.ReadText(content);
    WriteTrigger(trigger);
}

void CScriptCompiler::WriteActionFromText(const CString& content)
{
    CScriptAction action;
    action.ReadText(content);
    WriteAction(action);
}

void CScriptCompiler::WriteResponseFromText(const CString& content)
{
    CString text = content;
    // The weight as the text holds it: everything before the first action.
    EmitText("\tRESPONSE #" + TextBeforeMarker(text, "AC\n", FALSE) + "\n");
    CScriptBlockWalk walk(text, "AC\n");
    for (CString block; walk.Next(block);)
        WriteActionFromText(block);
}

void CScriptCompiler::WriteResponseSetFromText(const CString& content)
{
    CString text = content;
    CScriptBlockWalk walk(text, "RE\n");
    for (CString block; walk.Next(block);)
        WriteResponseFromText(block);
}

void CScriptCompiler::WriteConditionFromText(const CString& content)
{
    CString text = content;
    CScriptBlockWalk walk(text, "TR\n");
    for (CString block; walk.Next(block);)
        WriteTriggerFromText(block);
}

void CScriptCompiler::WriteBlockFromText(const CString& content)
{
    // The response set is taken from what follows the condition, as the
    // reader takes it.
    CString text = content;
    EmitText("IF\n");
    WriteConditionFromText(TextBetweenMarkers(text, "CO\n"));
    EmitText("THEN\n");
    WriteResponseSetFromText(TextBetweenMarkers(text, "RS\n"));
    EmitText("END\n\n");
}

int32_t CScriptCompiler::WriteSourceFromText(const CString& text)
{
    CString rest = text;
    CString body = TextBetweenMarkers(rest, "SC\n");
    CScriptBlockWalk walk(body, "CR\n");
    for (CString block; walk.Next(block);)
        WriteBlockFromText(block);
    return 1;
}
