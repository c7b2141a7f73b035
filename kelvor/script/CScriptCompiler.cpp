#include "script/CScriptCompiler.h"

#include <map>
#include <string>

namespace {

std::map<std::string, BOOL>& FixedTriggers()
{
    static std::map<std::string, BOOL> table;
    return table;
}

std::map<std::string, int16_t>& FixedActions()
{
    static std::map<std::string, int16_t> table;
    return table;
}

std::string Trimmed(CString line)
{
    line.TrimLeft();
    line.TrimRight();
    return static_cast<LPCSTR>(line);
}

// Calls fn with each non-blank line of the text, trimmed.
template <class Fn>
void ForEachLine(const CString& text, Fn fn)
{
    const std::string all = static_cast<LPCSTR>(text);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = Trimmed(CString(all.substr(start, end - start).c_str()));
        if (!line.empty())
            fn(line);
        start = end + 1;
    }
}

} // namespace

CScriptCondition& CScriptCompiler::CompileConditionText(const CString& text)
{
    while (!m_condition.m_triggers.IsEmpty())
        delete m_condition.m_triggers.RemoveHead();
    ForEachLine(text, [this](const std::string& line) {
        BOOL bHolds = FALSE;
        if (line == "True()")
            bHolds = TRUE;
        else if (auto it = FixedTriggers().find(line); it != FixedTriggers().end())
            bHolds = it->second;
        CScriptTrigger trigger(kStandInTrigger, bHolds ? 1 : 0);
        trigger.m_string1 = line.c_str();
        m_condition.AddTrigger(trigger);
    });
    return m_condition;
}

CScriptResponse& CScriptCompiler::CompileActionText(const CString& text)
{
    while (!m_response.m_actions.IsEmpty())
        delete m_response.m_actions.RemoveHead();
    m_response.m_weight = 100;
    ForEachLine(text, [this](const std::string& line) {
        if (auto it = FixedActions().find(line); it != FixedActions().end()) {
            CScriptAction action;
            action.m_id = it->second;
            m_response.AddAction(action);
        }
    });
    return m_response;
}

void CScriptCompiler::SetFixedTrigger(const CString& line, BOOL bHolds)
{
    FixedTriggers()[Trimmed(line)] = bHolds;
}

void CScriptCompiler::SetFixedAction(const CString& line, int16_t nActionId)
{
    FixedActions()[Trimmed(line)] = nActionId;
}

void CScriptCompiler::ClearFixedAnswers()
{
    FixedTriggers().clear();
    FixedActions().clear();
}

CString SplitStatementsIntoLines(const CString& text)
{
    const std::string in = static_cast<LPCSTR>(text);
    std::string out;
    out.reserve(in.size() + 8);
    int depth = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (in[i] == '(') {
            ++depth;
        } else if (in[i] == ')') {
            --depth;
            if (depth == 0 && (i + 1 == in.size() || in[i + 1] != '\n'))
                out += '\n';
        }
    }
    return CString(out.c_str());
}
