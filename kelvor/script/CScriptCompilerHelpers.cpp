// Special-case functions of object selectors (the functions the OBJECT list
// names, which designate an object relative to the one running the script)
// and the loading of the compiler's three IDS lists.
#include "script/CScriptCompiler.h"

CAIObjectType CScriptCompiler::ParseNestedSpecialCase(const CString& text)
{
    CAIObjectType selector(0);
    // Each level of the text is one call deeper: a hostile dialogue text
    // must not run the stack out.
    if (m_selectorDepth >= MAX_NESTING) {
        ReportError("Too many nested functions.");
        return selector;
    }
    const CString name = TextBeforeChar(text, '(');
    CString inner = TextAfterChar(text, '(');
    inner = inner.Left(inner.GetLength() - 1);   // the closing bracket

    ++m_selectorDepth;
    selector.CopyFields(ParseObjectSelector(inner));
    --m_selectorDepth;

    const uint8_t id = LookupSpecialCase(name);
    // The chain is stored innermost first: this function takes the first
    // free slot after those of the functions inside it.
    uint8_t slots[CAIObjectType::SPECIAL_CASE_COUNT];
    for (int i = 0; i < CAIObjectType::SPECIAL_CASE_COUNT; ++i)
        slots[i] = selector.m_specialCases[i];
    for (uint8_t& slot : slots) {
        if (slot == 0) {
            slot = id;
            selector.SetSpecialCases(slots);
            return selector;
        }
    }
    ReportError("Too many nested functions.");
    return selector;
}

CAIObjectType CScriptCompiler::ParseSpecialCase(const CString& name)
{
    CAIObjectType selector(0);
    const uint8_t slots[CAIObjectType::SPECIAL_CASE_COUNT] = {LookupSpecialCase(name), 0, 0, 0, 0};
    selector.SetSpecialCases(slots);
    return selector;
}

int32_t CScriptCompiler::LoadIdsLists(const CString& /*folder*/)
{
    m_triggerList.Load(CResourceName("TRIGGER"), FALSE);
    m_actionList.Load(CResourceName("ACTION"), FALSE);
    m_objectList.Load(CResourceName("OBJECT"), FALSE);
    return 1;
}
