#include "message/CMessage.h"

#include "creature/ObjCreature.h"

// Creature dialogue, voice and value messages. Their payloads and runs come
// with the second half of the family; until then each gives size 0 when
// marshalled, refuses a frame and does nothing when run, except the
// reputation message that the party's reputation change posts.

void CMessageSetDialogResource::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetDialogResource::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetDialogResource::Run()
{
}

void CMessageSetTalkWait::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetTalkWait::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetTalkWait::Run()
{
}

void CMessageSetTalkCount::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetTalkCount::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetTalkCount::Run()
{
}

void CMessagePlayVoice::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessagePlayVoice::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessagePlayVoice::Run()
{
}

void CMessageSetBaseValue::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetBaseValue::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetBaseValue::Run()
{
}

// ---- "s": the party's reputation change posts it ----------------------------

void CMessageSetReputation::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_value);
    writer.Finish(data, size);
}

BOOL CMessageSetReputation::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_value);
}

// The creature's reaction value, and the flag that has it remark on it.
void CMessageSetReputation::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    pCreature->m_reputation = m_value;
    pCreature->m_remarkDue = 1;
}
