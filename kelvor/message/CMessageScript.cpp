#include "message/CMessage.h"

#include "object/CGameAIBase.h"

// Script, trigger and variable messages. Their payloads and runs come with
// the second half of the family; until then each gives size 0 when
// marshalled, refuses a frame and does nothing when run, except the trigger
// message, which hands its trigger to the target.

void CMessageRememberTriggerObject::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageRememberTriggerObject::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageRememberTriggerObject::Run()
{
}

void CMessageRememberObject::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageRememberObject::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageRememberObject::Run()
{
}

void CMessageSuspendScripts::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSuspendScripts::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSuspendScripts::Run()
{
}

void CMessageForceScripts::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageForceScripts::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageForceScripts::Run()
{
}

void CMessageSetVariable::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetVariable::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetVariable::Run()
{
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
