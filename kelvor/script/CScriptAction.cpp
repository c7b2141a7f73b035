// The script action record: constructors, reuse in place, resolution of its
// selectors and its "AC" block in compiled scripts.
#include "script/CScriptAction.h"

#include "script/ScriptText.h"

#include <cstdio>
#include <cstdlib>

// Fills, refills, compares and serialises the value that carries one script command with its
// parameters. The constructors set just the fields they are given and leave the rest to the
// defaults in the class, while the Reset forms work on a used record and have to clear leftovers
// themselves. WriteText and ReadText are two halves of one format (id, three selectors, five
// numbers, two quoted strings), so a change of order in one must be made in the other.
CScriptAction::CScriptAction(int16_t id, const CAIObjectType& target, int32_t specific, int32_t int2, int32_t int3)
    : m_id(id), m_selector2(target), m_int1(specific), m_int2(int2), m_int3(int3)
{
}

// The third integer keeps its default.
CScriptAction::CScriptAction(int16_t id, const POINT& point, int32_t specific, int32_t int2)
    : m_id(id), m_int1(specific), m_int2(int2), m_point(point)
{
}

// The value for m_int1 comes last here, after x and y; in the point and target forms it is the
// first integer.
CScriptAction::CScriptAction(int16_t id, const CString& string1, int32_t x, int32_t y, int32_t specific)
    : m_id(id), m_int1(specific), m_string1(string1), m_point{x, y}
{
}

CScriptAction::CScriptAction(int16_t id, const CAIObjectType& target, const CString& string1)
    : m_id(id), m_selector2(target), m_string1(string1)
{
}

CScriptAction::CScriptAction(int16_t id, int32_t specific) : m_id(id), m_int1(specific) {}

CScriptAction::CScriptAction(int16_t id, const CAIObjectType& first, const CAIObjectType& second)
    : m_id(id), m_selector1(first), m_selector2(second)
{
}

CScriptAction::CScriptAction(int16_t id, const CAIObjectType& first, const CAIObjectType& second,
                             const POINT& point, int32_t int1, int32_t int2, int32_t int3)
    : m_id(id), m_selector1(first), m_selector2(second), m_int1(int1), m_int2(int2), m_int3(int3), m_point(point)
{
}

CScriptAction::CScriptAction(int16_t id, const CString& string1, const CString& string2)
    : m_id(id), m_string1(string1), m_string2(string2)
{
}

// The selectors are left as they were, so a record last used with a target still carries it.
// m_int3 is cleared although the caller does not pass it.
void CScriptAction::Reset(int16_t id, const POINT& point, int32_t int1, int32_t int2)
{
    m_id = id;
    m_point = point;
    m_int1 = int1;
    m_int2 = int2;
    m_int3 = 0;
    m_string1.Empty();
    m_string2.Empty();
    m_runFlags = 0;
}

void CScriptAction::Reset(int16_t id, int32_t int1)
{
    m_id = id;
    m_int1 = int1;
    // The unused point becomes (-1, -1), while a newly constructed record has (0, 0); the two
    // therefore differ under operator==.
    m_point = POINT{-1, -1};
    m_int2 = 0;
    m_int3 = 0;
    m_string1.Empty();
    m_string2.Empty();
    m_runFlags = 0;
}

// Of the selectors only m_selector2 is replaced; the other two and the point carry over from the
// earlier use.
void CScriptAction::Reset(int16_t id, const CAIObjectType& target, int32_t int1, int32_t int2, int32_t int3)
{
    m_id = id;
    m_selector2 = target;
    m_int1 = int1;
    m_int2 = int2;
    m_int3 = int3;
    m_string1.Empty();
    m_string2.Empty();
    m_runFlags = 0;
}

BOOL CScriptAction::HasId(int16_t id) const
{
    return m_id == id;
}

void CScriptAction::ResolveObjects(CGameAIBase* caller)
{
    m_selector1.Resolve(caller);
    m_selector2.Resolve(caller);
    m_selector3.Resolve(caller);
}

void CScriptAction::WriteText(CString& text) const
{
    char number[16];
    std::snprintf(number, sizeof(number), "AC\n%d", m_id);
    text += number;
    m_selector1.WriteText(text);
    m_selector2.WriteText(text);
    m_selector3.WriteText(text);
    char numbers[96];
    // The five numbers take at most 11 characters each; with four spaces, the quote and the
    // terminator that is 61 bytes. The quote at the end opens the first string.
    std::snprintf(numbers, sizeof(numbers), "%d %d %d %d %d\"", m_int1, m_point.x, m_point.y, m_int2, m_int3);
    text += numbers;
    text += m_string1;
    text += "\" \"";
    text += m_string2;
    text += "\" AC\n";
}

void CScriptAction::WriteText(CFile& file) const
{
    CString text;
    WriteText(text);
    WriteStringToFile(file, text);
}

void CScriptAction::ReadText(const CString& content)
{
    CString text = content;
    // The id has no end marker of its own: it runs up to the first "OB\n". That marker must still
    // be in the text afterwards, since the first selector is read between a pair of them.
    const CString head = TextBeforeMarker(text, "OB\n", FALSE);
    // Read wide, then cut to 16 bits: 70000 becomes 4464. A head without digits gives 0.
    m_id = static_cast<int16_t>(std::strtoll(static_cast<LPCSTR>(head), nullptr, 10));

    CAIObjectType* const selectors[] = {&m_selector1, &m_selector2, &m_selector3};
    for (CAIObjectType* selector : selectors)
        selector->ReadText(TextBetweenMarkers(text, "OB\n"));

    // Numbers the scan does not reach keep their values.
    long long numbers[5] = {};
    const int scanned = std::sscanf(static_cast<LPCSTR>(text), "%lld %lld %lld %lld %lld", &numbers[0],
                                    &numbers[1], &numbers[2], &numbers[3], &numbers[4]);
    int32_t* const fields[] = {&m_int1, &m_point.x, &m_point.y, &m_int2, &m_int3};
    // The scan answers -1 on empty text, and then nothing is copied. For 7 10 20 it answers 3:
    // m_int1 becomes 7 and the point (10, 20), while m_int2 and m_int3 stay.
    for (int i = 0; i < scanned && i < 5; ++i)
        *fields[i] = static_cast<int32_t>(numbers[i]);

    // Each call takes the next pair of quotes, so the first string must be read before the second.
    m_string1 = TextBetweenMarkers(text, "\"");
    m_string2 = TextBetweenMarkers(text, "\"");
}

bool CScriptAction::operator==(const CScriptAction& other) const
{
    // The run flags count here although WriteText leaves them out, so two records with the same
    // text can still be unequal.
    return m_id == other.m_id && m_selector1.IsIdentical(other.m_selector1) &&
           m_selector1.m_name == other.m_selector1.m_name && m_selector2.IsIdentical(other.m_selector2) &&
           m_selector2.m_name == other.m_selector2.m_name && m_selector3.IsIdentical(other.m_selector3) &&
           m_selector3.m_name == other.m_selector3.m_name && m_int1 == other.m_int1 && m_int2 == other.m_int2 &&
           m_int3 == other.m_int3 && m_string1 == other.m_string1 && m_string2 == other.m_string2 &&
           m_point.x == other.m_point.x && m_point.y == other.m_point.y && m_runFlags == other.m_runFlags;
}

bool CScriptAction::operator!=(const CScriptAction& other) const
{
    return !(*this == other);
}
