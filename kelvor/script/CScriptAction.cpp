// The script action and trigger records. Only the constructor the tests and
// the messages use is here yet; the others, the text form and the trigger
// matching come with the script language's own code.
#include "script/CScriptAction.h"

CScriptAction::CScriptAction(int16_t id, const CAIObjectType& target, int32_t specific, int32_t int2, int32_t int3)
    : m_id(id), m_selector2(target), m_int1(specific), m_int2(int2), m_int3(int3)
{
}
