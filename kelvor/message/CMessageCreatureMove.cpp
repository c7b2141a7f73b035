#include "message/CMessage.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"

// Creature movement, animation and state messages. Their payloads and runs
// come with the second half of the family; until then each gives size 0
// when marshalled, refuses a frame and does nothing when run, except the
// viewer message that the party services post.

// Path, pending search, queue and current action go; the creature stands
// (sequence 6) and forgets its pending formation destination.
CMessageStopActions::CMessageStopActions(CGameSprite* creature, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    creature->ClearPath();
    creature->CancelPathSearch();
    creature->ClearQueuedActions();
    creature->m_curAction = CScriptAction();
    creature->SetSequence(6);
    creature->m_destination = {-1, -1};
}

void CMessageStopActions::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageStopActions::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageStopActions::Run()
{
}

void CMessageSetPath::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetPath::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetPath::Run()
{
}

void CMessageTurnTowards::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageTurnTowards::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageTurnTowards::Run()
{
}

void CMessageSetSequence::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetSequence::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetSequence::Run()
{
}

void CMessageSetAnnouncedAction::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetAnnouncedAction::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetAnnouncedAction::Run()
{
}

void CMessageGroupSignal::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageGroupSignal::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageGroupSignal::Run()
{
}

void CMessageFollowerSignal::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageFollowerSignal::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageFollowerSignal::Run()
{
}

void CMessageSetVisualState::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetVisualState::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetVisualState::Run()
{
}

void CMessageApplyStateEffect::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageApplyStateEffect::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageApplyStateEffect::Run()
{
}

void CMessageUpdateCreature::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageUpdateCreature::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageUpdateCreature::Run()
{
}

// The area name stays "NO_AREA" until the payload comes with the second half.
CMessageSetPath::CMessageSetPath(int32_t startCell, const int32_t* path, int16_t count, int16_t pathIndex,
                                 int32_t destX, int32_t destY, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId), m_pathIndex(pathIndex), m_destX(destX), m_destY(destY),
      m_startCell(startCell), m_areaName("NO_AREA")
{
    if (count < 1 || path == nullptr) {
        m_pathIndex = 0;
        return;
    }
    m_count = count;
    m_path = new int32_t[count];
    for (int16_t i = 0; i < count; ++i)
        m_path[i] = path[i];
}

// Records nothing of the creature yet: its fields come with the second half.
CMessageUpdateCreature::CMessageUpdateCreature(CGameSprite* /*creature*/, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
}

BOOL CMessageUpdateCreature::IsForArea(const CString& areaName) const
{
    return m_areaName == "NO_AREA" || m_areaName.CompareNoCase(areaName) == 0;
}

// ---- "^": the party services post it ---------------------------------------

void CMessageSetViewer::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_on);
    writer.Finish(data, size);
}

BOOL CMessageSetViewer::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_on);
}

// Adds or removes the creature as a party viewer of its area's visibility map.
void CMessageSetViewer::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr || pCreature->m_pArea == nullptr)
        return;
    CVisibility& visibility = pCreature->m_pArea->visibility;
    if (m_on != 0)
        visibility.AddViewer(pCreature->m_pos, pCreature->m_id, pCreature->GetVisibleTerrainTable());
    else
        visibility.RemoveViewer(pCreature->m_pos, pCreature->m_id);
}
