#include "message/CMessage.h"

#include "game/CVariableHash.h"
#include "creature/ObjCreature.h"
#include "object/CGameAIBase.h"

// Script, trigger and variable messages: a trigger for an object's scripts,
// the objects it remembers, two controls of its script passes and a game
// variable.

// ---- "v" ---------------------------------------------------------------------

// The head of the selector block, the trigger id, then the rest of the block.
void CMessageRememberTriggerObject::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteSelectorHead(m_selector);
    writer.WriteI16(m_triggerId);
    writer.WriteSelectorTail(m_selector);
    writer.Finish(data, size);
}

BOOL CMessageRememberTriggerObject::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    CAIObjectType selector;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadSelectorHead(selector) || !reader.ReadI16(m_triggerId))
        return FALSE;
    if (!reader.ReadSelectorTail(selector)) {
        m_selector.m_instanceId = -1;
        return FALSE;
    }
    m_selector = selector;
    return TRUE;
}

namespace {

// The recorded-object slot that keeps the object of each trigger id; any
// other id goes to the last trigger object.
int32_t GetRecordedSlot(int16_t triggerId)
{
    switch (triggerId) {
    case 2: return 0;
    case 3: return 6;
    case 6: return 1;
    case 7: return 9;
    case 32: return 5;
    case 47: return 10;
    case 0x401C: return 8;
    default: return 7;
    }
}

} // namespace

void CMessageRememberTriggerObject::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->m_recordedObjects[GetRecordedSlot(m_triggerId)] = m_selector;
}

// ---- "u" ---------------------------------------------------------------------

void CMessageRememberObject::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteSelector(m_selector);
    writer.Finish(data, size);
}

BOOL CMessageRememberObject::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadSelector(m_selector);
}

// A creature remembers the object as the object of trigger 2.
void CMessageRememberObject::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        static_cast<CGameAIBase*>(pCreature)->m_recordedObjects[GetRecordedSlot(2)] =
            m_selector;
}

// ---- "t" ---------------------------------------------------------------------

void CMessageSuspendScripts::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_value);
    writer.Finish(data, size);
}

BOOL CMessageSuspendScripts::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_value);
}

void CMessageSuspendScripts::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->m_scriptsHeld = m_value;
}

// ---- "r" ---------------------------------------------------------------------

void CMessageForceScripts::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_value);
    writer.Finish(data, size);
}

BOOL CMessageForceScripts::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_value);
}

// The flag that makes the object's next script step a script pass while
// the clock runs.
void CMessageForceScripts::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->m_secondForceFlag = m_value;
}

// ---- "2" ---------------------------------------------------------------------

void CMessageSetVariable::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteText(m_name);
    writer.WriteText(m_scope);
    writer.WriteI32(m_value);
    writer.WriteU8(m_add);
    writer.Finish(data, size);
}

// An unknown target stays -1: the variable is the game's, not the object's.
BOOL CMessageSetVariable::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadText(m_name) && reader.ReadText(m_scope) &&
           reader.ReadI32(m_value) && reader.ReadU8(m_add);
}

// Changes an existing variable, whether or not the target is here; never
// makes one.
void CMessageSetVariable::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameVariable* pVariable = CGameAIBase::FindScriptVariable(m_scope, m_name, nullptr);
    if (pVariable == nullptr)
        return;
    if (m_add == 1)
        pVariable->m_intValue = static_cast<int32_t>(static_cast<uint32_t>(pVariable->m_intValue) + static_cast<uint32_t>(m_value));
    else
        pVariable->m_intValue = m_value;
}

// ---- "1": raised by every part that gives another object an event -----------

void CMessageAddTrigger::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_trigger.m_id);
    writer.WriteI32(m_trigger.m_int1);
    writer.WriteSelector(m_trigger.m_selector);
    writer.WriteU32(m_trigger.m_flags);
    writer.WriteI32(m_trigger.m_int2);
    writer.WriteI32(m_trigger.m_int3);
    writer.WriteText(m_trigger.m_string1);
    writer.WriteText(m_trigger.m_string2);
    writer.Finish(data, size);
}

BOOL CMessageAddTrigger::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_trigger.m_id) && reader.ReadI32(m_trigger.m_int1) &&
           reader.ReadSelector(m_trigger.m_selector) && reader.ReadU32(m_trigger.m_flags) &&
           reader.ReadI32(m_trigger.m_int2) && reader.ReadI32(m_trigger.m_int3) &&
           reader.ReadText(m_trigger.m_string1) && reader.ReadText(m_trigger.m_string2);
}

// Hands a copy of the trigger to a scriptable target.
void CMessageAddTrigger::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->AddTrigger(m_trigger);
}
