// The scriptable object. The queue operations the selection group and the
// messages use (InsertAction, AddAction, ClearQueuedActions,
// SetCurrentAction, AddTrigger) have their real bodies; every other
// operation is a least body that does what the base slot does, or nothing,
// so that the family links until the scripting code completes them.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"

#include "effect/CGameEffect.h"
#include "script/CCompiledScript.h"

// Least body: the skip count, random value and first trigger come with the
// script runner.
CGameAIBase::CGameAIBase()
{
    m_objectType = TYPE_AIBASE;
}

CGameAIBase::~CGameAIBase()
{
    for (CCompiledScript*& pScript : m_scripts) {
        delete pScript;
        pScript = nullptr;
    }
    while (!m_actionQueue.IsEmpty())
        delete m_actionQueue.RemoveHead();
    ClearTriggers();
    while (!m_timers.IsEmpty())
        delete m_timers.RemoveHead();
}

// Least body: nothing to advance.
BOOL CGameAIBase::SkipTime(int32_t /*ticks*/)
{
    return TRUE;
}

// Least body: leaves the area; the registry removal and self-deletion come
// with the area objects' code.
void CGameAIBase::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
}

// Least body: no status trigger holds.
int32_t CGameAIBase::EvaluateStatusTrigger(const CScriptTrigger& /*trigger*/)
{
    return 0;
}

void CGameAIBase::ClearQueuedActions()
{
    while (!m_actionQueue.IsEmpty())
        delete m_actionQueue.RemoveHead();
}

// Least body: no floating text.
int16_t CGameAIBase::ShowFloatingText()
{
    return 0;
}

int16_t CGameAIBase::RemoveFloatingText()
{
    return 0;
}

// Least body: no dialogue action.
int32_t CGameAIBase::GetDialogAction(CScriptAction& /*out*/)
{
    return 0;
}

void CGameAIBase::InsertAction(const CScriptAction& action)
{
    m_actionQueue.AddHead(new CScriptAction(action));
}

// The base keeps no effects: it discards the one it is handed.
void CGameAIBase::AddEffect(CGameEffect* effect, uint8_t /*listKind*/, uint8_t /*noSave*/)
{
    delete effect;
}

// Least body: empties the queue and makes no action current.
void CGameAIBase::ClearActions(BOOL /*ignored*/)
{
    ClearQueuedActions();
    m_curAction = CScriptAction();
}

// Least body: the action runner comes with the scripting code.
void CGameAIBase::ProcessCurrentAction() {}

// Least body: every action is done at once.
int16_t CGameAIBase::ExecuteAction()
{
    return ACTION_DONE;
}

void CGameAIBase::AddAction(const CScriptAction& action)
{
    m_actionQueue.AddTail(new CScriptAction(action));
}

// Least body: the AI pass comes with the scripting code.
void CGameAIBase::AIUpdate() {}

void CGameAIBase::SetCurrentAction(const CScriptAction& action)
{
    m_curAction = action;
    m_actionTicks = 0;
}

void CGameAIBase::SetScript(int16_t level, CCompiledScript* script)
{
    static const int8_t SlotOfLevel[8] = {0, 1, 2, -1, 3, 4, 5, 6};
    const int nSlot = (level >= 0 && level < 8) ? SlotOfLevel[level] : -1;
    if (nSlot < 0) {
        delete script;
        return;
    }
    delete m_scripts[nSlot];
    m_scripts[nSlot] = script;
}

// Least body: the base sight range.
int16_t CGameAIBase::GetSightRange()
{
    return 0;
}

// Least body: no trigger object.
int32_t CGameAIBase::GetTriggerObject(const CScriptTrigger& /*trigger*/, CGameObject*& out)
{
    out = nullptr;
    return 0;
}

int16_t CGameAIBase::GetCallRange()
{
    return 0;
}

// Least body: the triggers wait for the script pass.
void CGameAIBase::ProcessPendingTriggers() {}

void CGameAIBase::ClearTriggers()
{
    while (!m_pendingTriggers.IsEmpty())
        delete m_pendingTriggers.RemoveHead();
}

void CGameAIBase::AddTrigger(const CScriptTrigger& trigger)
{
    m_pendingTriggers.AddTail(new CScriptTrigger(trigger));
}

// A response handed over by a message: with checkSame, the one already
// running (same block and slot, recorded ones not negative) is not queued
// twice; otherwise its actions follow the queue (or replace it with
// clearFirst) and it becomes the running response.
void CGameAIBase::QueueResponse(const CScriptResponse& response, BOOL checkSame, BOOL clearFirst)
{
    if (checkSame && m_runningResponseBlock >= 0 && m_runningResponseSlot >= 0 &&
        m_runningResponseBlock == response.m_blockNumber && m_runningResponseSlot == response.m_scriptSlot)
        return;
    if (clearFirst)
        ClearQueuedActions();
    m_runningResponseNumber = response.m_chosenPosition;
    m_runningResponseBlock = response.m_blockNumber;
    m_runningResponseSlot = response.m_scriptSlot;
    m_orderGiven = 1;
    for (POSITION pos = response.m_actions.GetHeadPosition(); pos != nullptr;)
        m_actionQueue.AddTail(new CScriptAction(*response.m_actions.GetNext(pos)));
}

// A response handed over at once: its actions follow the queue, it becomes
// the running response and the current action gives way.
void CGameAIBase::InsertResponseActions(const CScriptResponse& response)
{
    QueueResponse(response, FALSE, FALSE);
}

// Least body until the action table is built: no action is known to take
// effect at once, so nothing runs here.
int32_t CGameAIBase::ExecuteInstantActions()
{
    return 0;
}

BOOL CGameAIBase::IsInstantAction(int16_t /*actionId*/)
{
    return FALSE;
}

// Least body: a creature keeps the resource it was made from; other
// objects record theirs when they carry the field.
void CGameAIBase::SetResourceName(const CResourceName& name)
{
    if (GetObjectType() == TYPE_CREATURE)
        static_cast<CGameSprite*>(this)->m_resRef = name;
}
