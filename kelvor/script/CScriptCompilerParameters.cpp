// The pieces of a statement: trigger, action and special-case names looked
// up in the compiler's lists, integers written as numbers or as symbols of a
// named IDS list, points "[X.Y]" and object selectors (a quoted name, a
// bracketed field list with an optional region, or special-case functions).
#include "script/CScriptCompiler.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// The selector fields in the order of writing, with their IDS lists.
struct SelectorField {
    const char* idsName;
    uint8_t CAIObjectType::*field;
};

constexpr SelectorField kSelectorFields[] = {
    {"EA", &CAIObjectType::m_allegiance}, {"FACTION", &CAIObjectType::m_faction},
    {"TEAM", &CAIObjectType::m_team},     {"GENERAL", &CAIObjectType::m_general},
    {"RACE", &CAIObjectType::m_race},     {"CLASS", &CAIObjectType::m_class},
    {"SPECIFIC", &CAIObjectType::m_specific}, {"GENDER", &CAIObjectType::m_gender},
    {"ALIGN", &CAIObjectType::m_alignment},
};
constexpr int kSelectorFieldCount = sizeof(kSelectorFields) / sizeof(kSelectorFields[0]);

const char kNotFound[] = " Not found.  Check for proper brackets.";

// The decimal number at p (blanks, an optional sign, digits), as the
// standard conversion reads it; a number too large for 32 bits stops at the
// nearest limit instead of overflowing. Sets end past the number; end = p
// when there are no digits.
int32_t ScanDecimal(const char* p, const char*& end)
{
    const char* start = p;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        end = start;
        return 0;
    }
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (value <= int64_t{INT32_MAX} + 1)
            value = value * 10 + (*p - '0');
    end = p;
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t Decimal(const CString& text)
{
    const char* end = nullptr;
    return ScanDecimal(static_cast<LPCSTR>(text), end);
}

// Up to four numbers separated by "." (the scan "%d.%d.%d.%d"); answers
// how many were read.
int ScanRegion(const CString& text, int32_t values[4])
{
    const char* p = static_cast<LPCSTR>(text);
    int count = 0;
    while (count < 4) {
        const char* end = nullptr;
        values[count] = ScanDecimal(p, end);
        if (end == p)
            break;
        ++count;
        p = end;
        if (*p != '.')
            break;
        ++p;
    }
    return count;
}

// A y of the text in search space, as the compiled-script reader turns it
// (y x 4 / 3, truncated toward zero), so that a compiled selector searches
// the region that the same selector read from a compiled script searches.
int32_t SearchY(int32_t y)
{
    return static_cast<int32_t>(int64_t{y} * 4 / 3);
}

// The region of a field-list selector from its text.
void ReadRegion(CAIObjectType& selector, const CString& text)
{
    int32_t v[4] = {};
    switch (ScanRegion(text, v)) {
    case 4:
        selector.SetRect(RECT{v[0], SearchY(v[1]), v[2], SearchY(v[3])});
        break;
    case 3:
        selector.SetCircle(POINT{v[0], SearchY(v[1])});
        selector.SetRadius(v[2]);
        break;
    case 2:
        selector.SetCircle(POINT{v[0], SearchY(v[1])});
        selector.SetRadius(0);
        break;
    default:
        break;
    }
}

} // namespace

int16_t CScriptCompiler::LookupTrigger(const CString& name)
{
    const CIdsSymbol* symbol = m_triggerList.FindByName(name, FALSE);
    if (symbol == nullptr) {
        ReportError("Trigger:" + name + kNotFound);
        return -1;
    }
    return static_cast<int16_t>(symbol->m_id);
}

int16_t CScriptCompiler::LookupAction(const CString& name)
{
    const CIdsSymbol* symbol = m_actionList.FindByName(name, FALSE);
    if (symbol == nullptr) {
        ReportError("Action:" + name + kNotFound);
        return -1;
    }
    return static_cast<int16_t>(symbol->m_id);
}

uint8_t CScriptCompiler::LookupSpecialCase(const CString& name)
{
    const CIdsSymbol* symbol = m_objectList.FindByName(name, FALSE);
    if (symbol == nullptr) {
        ReportError("Special Case:" + name + kNotFound);
        return 255;
    }
    return static_cast<uint8_t>(symbol->m_id);
}

int32_t CScriptCompiler::ParseInteger(const CString& text, const CString& idsName)
{
    CVtxGame* game = Game();
    if (game == nullptr)
        return 0;
    // An empty name names no list: only a number can be read.
    if (!idsName.IsEmpty()) {
        const CIdsSymbol* symbol = game->m_idsCache.Get(idsName).FindByName(text, FALSE);
        if (symbol != nullptr)
            return symbol->m_id;
    }
    return Decimal(text);
}

POINT CScriptCompiler::ParsePoint(const CString& text)
{
    if (!text.IsEmpty() && text[0] == '[') {
        const CString rest = text.Mid(1);
        const CString x = TextBeforeChar(rest, '.');
        CString y = TextAfterChar(rest, '.');
        if (!rest.IsEmpty() && !x.IsEmpty() && !y.IsEmpty()) {
            y = y.Left(y.GetLength() - 1);   // the closing bracket
            if (!y.IsEmpty())
                return POINT{static_cast<int16_t>(Decimal(x)), static_cast<int16_t>(Decimal(y))};
        }
    }
    ReportError("Illegal Point.  Proper format: [X.Y]");
    return POINT{0, 0};
}

CAIObjectType CScriptCompiler::ParseObjectSelector(const CString& text)
{
    if (text.IsEmpty())
        return ParseSpecialCase("Myself");

    if (text[0] == '"') {
        CAIObjectType selector(0);
        selector.m_name = TextBeforeChar(text.Mid(1), '"');
        return selector;
    }

    if (text[0] == '[') {
        const CString inside = text.Mid(1);
        const CString regionText = TextAfterChar(inside, '[');
        CString fieldText = TextBeforeChar(inside, ']');
        uint8_t values[kSelectorFieldCount] = {};
        for (int i = 0; !fieldText.IsEmpty(); ++i) {
            if (i == kSelectorFieldCount) {
                ReportError("ObjType Def. is too long");
                break;
            }
            const CString piece = TextBeforeChar(fieldText, '.');
            fieldText = TextAfterChar(fieldText, '.');
            values[i] = static_cast<uint8_t>(ParseInteger(piece, kSelectorFields[i].idsName));
        }
        CAIObjectType selector(0);
        for (int i = 0; i < kSelectorFieldCount; ++i)
            selector.*kSelectorFields[i].field = values[i];
        if (!regionText.IsEmpty())
            ReadRegion(selector, regionText);
        return selector;
    }

    if (text[text.GetLength() - 1] == ')')
        return ParseNestedSpecialCase(text);
    return ParseSpecialCase(text);
}
