// The script trigger record: matching a raised event trigger against the
// trigger of a script condition, and its "TR" block in compiled scripts.
#include "script/CScriptAction.h"

#include "script/ScriptText.h"

#include <cstdio>

namespace {

// The number line and both quoted strings of the text form.
CString NumbersAndStrings(const CScriptTrigger& trigger)
{
    char numbers[128];
    std::snprintf(numbers, sizeof(numbers), "%d %d %d %d %d [%d,%d] \"", trigger.m_id, trigger.m_int1,
                  static_cast<int32_t>(trigger.m_flags), trigger.m_int2, trigger.m_int3, trigger.m_point.x,
                  trigger.m_point.y);
    CString text = numbers;
    text += trigger.m_string1;
    text += "\" \"";
    text += trigger.m_string2;
    text += "\" ";
    return text;
}

} // namespace

BOOL CScriptTrigger::Matches(const CScriptTrigger& pattern) const
{
    if (m_id != pattern.m_id)
        return FALSE;
    if (pattern.m_int1 != 0 && pattern.m_int1 != m_int1)
        return FALSE;
    return m_selector.MatchSelector(pattern.m_selector, FALSE, FALSE);
}

void CScriptTrigger::Write(CFile& file) const
{
    file.Write("TR\n", 3);
    WriteStringToFile(file, NumbersAndStrings(*this));
    m_selector.WriteText(file);
    file.Write("TR\n", 3);
}

void CScriptTrigger::AppendText(CString& text) const
{
    text += "TR\n";
    text += NumbersAndStrings(*this);
    m_selector.WriteText(text);
    text += "TR\n";
}

void CScriptTrigger::ReadText(CString text)
{
    const CString line = TextBeforeMarker(text, "OB\n", FALSE);
    // Each number is scanned in 64 bits and keeps its low bits (16 for the
    // id); numbers the scan does not reach keep their values.
    long long numbers[7] = {};
    const int scanned = std::sscanf(static_cast<LPCSTR>(line), "%lld %lld %lld %lld %lld [%lld,%lld] ", &numbers[0],
                                    &numbers[1], &numbers[2], &numbers[3], &numbers[4], &numbers[5], &numbers[6]);
    if (scanned >= 1)
        m_id = static_cast<int16_t>(numbers[0]);
    if (scanned >= 2)
        m_int1 = static_cast<int32_t>(numbers[1]);
    if (scanned >= 3)
        m_flags = static_cast<uint32_t>(numbers[2]);
    int32_t* const rest[] = {&m_int2, &m_int3, &m_point.x, &m_point.y};
    for (int i = 3; i < scanned && i < 7; ++i)
        *rest[i - 3] = static_cast<int32_t>(numbers[i]);

    m_string1 = TextBetweenMarkers(text, "\"");
    m_string2 = TextBetweenMarkers(text, "\"");
    m_selector.ReadText(TextBetweenMarkers(text, "OB\n"));
}

// The found triggers stay owned by this list; out only refers to them.
void CScriptTriggerList::CollectMatching(CScriptTriggerList& out, const CScriptTrigger& pattern) const
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CScriptTrigger* trigger = GetNext(pos);
        if (trigger->Matches(pattern))
            out.AddTail(trigger);
    }
}
