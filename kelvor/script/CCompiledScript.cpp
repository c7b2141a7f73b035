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

// The identifiers are the evaluation's and stay as they are.
CScriptResponse& CScriptResponse::operator=(const CScriptResponse& other)
{
    if (this == &other)
        return *this;
    while (!m_actions.IsEmpty())
        delete m_actions.RemoveHead();
    m_weight = other.m_weight;
    AppendActions(other);
    return *this;
}

void CScriptResponse::AddAction(const CScriptAction& action)
{
    m_actions.AddTail(new CScriptAction(action));
}

void CScriptResponse::AppendActions(const CScriptResponse& other)
{
    for (POSITION pos = other.m_actions.GetHeadPosition(); pos != nullptr;)
        AddAction(*other.m_actions.GetNext(pos));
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

void CScriptCondition::AddTrigger(const CScriptTrigger& trigger)
{
    m_triggers.AddTail(new CScriptTrigger(trigger));
}

void CScriptCondition::AppendCopies(const CScriptCondition& other)
{
    for (POSITION pos = other.m_triggers.GetHeadPosition(); pos != nullptr;)
        AddTrigger(*other.m_triggers.GetNext(pos));
}
