// Script evaluation: whether a condition holds for a calling object and its
// pending event triggers, which actions a compiled script wants run now,
// and the weighted choice of a response.
#include "script/CCompiledScript.h"

#include "frame/Dravek.h"
#include "object/CGameAIBase.h"

namespace {

// The continue action: a chosen response that holds it lets the walk over
// the blocks go on.
constexpr int16_t kContinueAction = 36;

BOOL IsNegated(const CScriptTrigger& trigger)
{
    return (trigger.m_flags & CScriptTrigger::FLAG_NEGATE) != 0;
}

// A status trigger, answered by the caller from its state. Without a caller
// (a dialogue condition of an object that runs no scripts) it is false.
BOOL StatusTriggerHolds(const CScriptTrigger& trigger, CGameAIBase* caller)
{
    BOOL holds = caller != nullptr && caller->EvaluateStatusTrigger(trigger) != 0;
    return IsNegated(trigger) ? !holds : holds;
}

// An event trigger holds when one of the pending triggers matches it. Its
// selector is resolved in the script itself, so a name or special case is
// bound once and stays bound (or stays NOTHING).
BOOL EventTriggerHolds(CScriptTrigger& trigger, const CScriptTriggerList& pendingTriggers, CGameAIBase* caller)
{
    for (POSITION pos = pendingTriggers.GetHeadPosition(); pos != nullptr;) {
        const CScriptTrigger* pending = pendingTriggers.GetNext(pos);
        trigger.m_selector.Resolve(caller);
        BOOL matches = pending->Matches(trigger);
        if (pending->m_id == trigger.m_id && IsNegated(trigger))
            matches = !matches;
        if (matches)
            return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL CScriptCondition::Evaluate(const CScriptTriggerList& pendingTriggers, CGameAIBase* caller)
{
    for (POSITION pos = m_triggers.GetHeadPosition(); pos != nullptr;) {
        CScriptTrigger* trigger = m_triggers.GetNext(pos);
        BOOL holds;
        if (trigger->m_id & CScriptTrigger::STATUS_TRIGGER)
            holds = StatusTriggerHolds(*trigger, caller);
        else
            holds = EventTriggerHolds(*trigger, pendingTriggers, caller);
        if (!holds)
            return FALSE;
    }
    return TRUE;
}

CScriptResponse* CCompiledScript::Evaluate(const CScriptTriggerList& pendingTriggers, CGameAIBase* caller)
{
    CScriptResponse* result = new CScriptResponse;
    int16_t number = 1;
    for (POSITION pos = m_blocks.GetHeadPosition(); pos != nullptr; ++number) {
        CScriptConditionResponse* block = m_blocks.GetNext(pos);
        if (!block->m_condition.Evaluate(pendingTriggers, caller))
            continue;
        result->m_blockNumber = number;
        const CScriptResponse* chosen = block->m_responseSet.ChooseResponse();
        // A set that gives no response counts as a response without
        // actions: the walk ends here.
        if (chosen == nullptr)
            break;
        result->AppendActions(*chosen);
        result->m_chosenPosition = chosen->m_chosenPosition;
        if (!result->HasAction(kContinueAction))
            break;
        result->RemoveActions(kContinueAction);
    }
    return result;
}

CScriptResponse* CScriptResponseSet::ChooseResponse()
{
    const int32_t r = GetRandomInRange(m_totalWeight, 0);
    int32_t sum = 0;
    int16_t position = 1;
    for (POSITION pos = m_responses.GetHeadPosition(); pos != nullptr; ++position) {
        CScriptResponse* response = m_responses.GetNext(pos);
        sum += response->m_weight;
        if (sum >= r) {
            response->m_chosenPosition = position;
            return response;
        }
    }
    return nullptr;
}
