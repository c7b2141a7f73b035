#include "message/CMessage.h"

#include "object/CGameAIBase.h"

// "B": one effect handed to a target object. The payload is the effect's
// record fields, its source point and object, and its target point.

void CMessageAddEffect::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (m_pEffect == nullptr || !WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    const CGameEffect& effect = *m_pEffect;
    writer.WriteU16(effect.opcode);
    writer.WriteU8(effect.target);
    writer.WriteU8(effect.power);
    writer.WriteI32(effect.param1);
    writer.WriteI32(effect.param2);
    writer.WriteU16(effect.timing);
    writer.WriteU32(effect.duration);
    writer.WriteU16(effect.probability);
    writer.WriteResourceName(effect.resource);
    writer.WriteI32(effect.diceCount);
    writer.WriteI32(effect.diceSides);
    writer.WriteI32(effect.saveType);
    writer.WriteI32(effect.saveBonus);
    writer.WriteI32(effect.special);
    writer.WriteI32(effect.source.x);
    writer.WriteI32(effect.source.y);
    writer.WriteReference(effect.sourceId);
    writer.WriteI32(effect.targetPoint.x);
    writer.WriteI32(effect.targetPoint.y);
    writer.Finish(data, size);
}

// Refuses an unknown target or source, a name longer than 8 and an opcode
// the effect factory does not build.
BOOL CMessageAddEffect::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    CGameEffectRecord record;
    uint8_t nNameLength;
    int32_t nSourceId;
    POINT source, targetPoint;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadU16(record.opcode) || !reader.ReadU8(record.target) ||
        !reader.ReadU8(record.power) || !reader.ReadI32(record.param1) || !reader.ReadI32(record.param2) ||
        !reader.ReadU16(record.timing) || !reader.ReadI32(record.duration) || !reader.ReadU16(record.probability) ||
        !reader.ReadU8(nNameLength) || nNameLength > sizeof record.resource ||
        !reader.ReadBytes(record.resource, nNameLength) || !reader.ReadI32(record.diceCount) ||
        !reader.ReadI32(record.diceSides) || !reader.ReadI32(record.saveType) || !reader.ReadI32(record.saveBonus) ||
        !reader.ReadI32(record.special) || !reader.ReadI32(source.x) || !reader.ReadI32(source.y) ||
        !reader.ReadObject(nSourceId) || !reader.ReadI32(targetPoint.x) || !reader.ReadI32(targetPoint.y))
        return FALSE;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, source, nSourceId, targetPoint);
    if (pEffect == nullptr)
        return FALSE;
    delete m_pEffect;
    m_pEffect = pEffect;
    return TRUE;
}

// An AI target takes the effect over; otherwise it stays with the message
// and is deleted with it.
void CMessageAddEffect::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameAIBase* pObject = hold.GetAIObject();
    if (pObject == nullptr || m_pEffect == nullptr)
        return;
    CGameEffect* pEffect = m_pEffect;
    m_pEffect = nullptr;
    pObject->AddEffect(pEffect, 1, 0);
}
