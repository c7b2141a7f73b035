#include "message/CMessage.h"

#include "creature/ObjCreature.h"
#include "object/CGameAIBase.h"

// The messages that change what an object is doing: insert, append, clear
// and abort actions, drop triggers, hand over a whole response, and the
// projectile launch that only travels.

namespace {

// The travel-queued walk that action 18 must not lose.
constexpr int16_t kActionKeepWalk = 18;


} // namespace

// ---- "A" ---------------------------------------------------------------------

void CMessageInsertAction::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteAction(m_action);
    writer.Finish(data, size);
}

BOOL CMessageInsertAction::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadAction(m_action);
}

void CMessageInsertAction::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameAIBase* pObject = hold.GetAIObject();
    if (pObject == nullptr)
        return;
    // A creature walking to an exit with its travel queued next resumes the
    // walk after the new action.
    CGameSprite* pCreature = hold.GetCreature();
    if (m_action.m_id == kActionKeepWalk && pCreature != nullptr && pCreature->IsTravelPending())
        pObject->InsertAction(pObject->m_curAction);
    pObject->InsertAction(m_action);
    pObject->m_orderGiven = 1;
}

// ---- "F" ---------------------------------------------------------------------

void CMessageClearActions::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageClearActions::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageClearActions::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->ClearQueuedActions();
}

// ---- "G" ---------------------------------------------------------------------

void CMessageAbortAction::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageAbortAction::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageAbortAction::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->CancelDialogueAction();
}

// ---- "I" ---------------------------------------------------------------------

void CMessageClearTriggers::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageClearTriggers::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageClearTriggers::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->ClearTriggers();
}

// ---- "b" ---------------------------------------------------------------------

void CMessageAddAction::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteAction(m_action);
    writer.Finish(data, size);
}

BOOL CMessageAddAction::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadAction(m_action);
}

void CMessageAddAction::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameAIBase* pObject = hold.GetAIObject();
    if (pObject == nullptr)
        return;
    pObject->AddAction(m_action);
    pObject->m_orderGiven = 1;
}

// ---- "c" ---------------------------------------------------------------------

void CMessageAddResponse::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_sameResponse);
    writer.WriteI32(m_clearFirst);
    writer.WriteI16(m_response.m_weight);
    writer.WriteI16(m_response.m_chosenPosition);
    writer.WriteI16(m_response.m_blockNumber);
    writer.WriteI16(m_response.m_scriptSlot);
    writer.WriteI16(static_cast<int16_t>(m_response.m_actions.GetCount()));
    for (POSITION pos = m_response.m_actions.GetHeadPosition(); pos != nullptr;)
        writer.WriteAction(*m_response.m_actions.GetNext(pos));
    writer.Finish(data, size);
}

BOOL CMessageAddResponse::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    int16_t nCount;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadI32(m_sameResponse) || !reader.ReadI32(m_clearFirst) ||
        !reader.ReadI16(m_response.m_weight) || !reader.ReadI16(m_response.m_chosenPosition) ||
        !reader.ReadI16(m_response.m_blockNumber) || !reader.ReadI16(m_response.m_scriptSlot) || !reader.ReadI16(nCount))
        return FALSE;
    for (int16_t i = 0; i < nCount; ++i) {
        CScriptAction action;
        if (!reader.ReadAction(action))
            return FALSE;
        m_response.AddAction(action);
    }
    return TRUE;
}

void CMessageAddResponse::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameAIBase* pObject = hold.GetAIObject())
        pObject->QueueResponse(m_response, m_sameResponse, m_clearFirst);
}

// ---- "a" ---------------------------------------------------------------------

void CMessagePointEvent::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_number);
    writer.WriteReference(m_objectId);
    writer.WriteI32(m_point.x);
    writer.WriteI32(m_point.y);
    writer.WriteI32(m_value);
    writer.Finish(data, size);
}

BOOL CMessagePointEvent::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    int32_t x, y;
    if (!reader.ReadTargetOrNone(m_targetId) || !reader.ReadI16(m_number) || !reader.ReadObject(m_objectId) ||
        !reader.ReadI32(x) || !reader.ReadI32(y) || !reader.ReadI32(m_value))
        return FALSE;
    m_point = {x, y};
    return TRUE;
}

// Has no effect where it runs: the target is taken and given back.
void CMessagePointEvent::Run()
{
    CMessageTargetHold hold(m_targetId);
}
