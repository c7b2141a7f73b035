// Compiled scripts, their blocks, conditions and responses: the owned
// elements are freed here. Loading, compiling and evaluating come with the
// script language's own code.
#include "script/CCompiledScript.h"

CScriptCondition::~CScriptCondition()
{
    while (!m_triggers.IsEmpty())
        delete m_triggers.RemoveHead();
}

CScriptResponse::~CScriptResponse()
{
    while (!m_actions.IsEmpty())
        delete m_actions.RemoveHead();
}

CScriptResponseSet::~CScriptResponseSet()
{
    while (!m_responses.IsEmpty())
        delete m_responses.RemoveHead();
}

// The responses go first, then the triggers.
CScriptConditionResponse::~CScriptConditionResponse() = default;

CCompiledScript::~CCompiledScript()
{
    while (!m_blocks.IsEmpty())
        delete m_blocks.RemoveHead();
}
