// The script action and trigger records. Only the constructors the tests,
// the messages and the selection group use are here yet; the others, the text form and the trigger
// matching come with the script language's own code.
#include "script/CScriptAction.h"

CScriptAction::CScriptAction(int16_t id, const CAIObjectType& target, int32_t specific, int32_t int2, int32_t int3)
    : m_id(id), m_selector2(target), m_int1(specific), m_int2(int2), m_int3(int3)
{
}

// The third integer keeps its default.
CScriptAction::CScriptAction(int16_t id, const POINT& point, int32_t specific, int32_t int2)
    : m_id(id), m_int1(specific), m_int2(int2), m_point(point)
{
}
