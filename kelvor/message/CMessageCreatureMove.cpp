#include "message/CMessage.h"

#include <cstring>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

// Creature movement, animation and state messages: stopping, the walking
// path, facing, the animation sequence, the announced action, the wake-up
// signals, fog-of-war viewing, the visual-state overlays, two fixed effects
// and the full creature update of an area entry.

// Path, pending search, queue and current action go; the creature stands
// ready (sequence code 8, as its run does: code 6 is the dying sequence) and
// forgets its pending formation destination.
CMessageStopActions::CMessageStopActions(CGameSprite* creature, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    creature->ClearPath();
    creature->CancelPathSearch();
    creature->ClearQueuedActions();
    creature->m_curAction = CScriptAction();
    creature->SetSequence(8);
    creature->m_destination = {-1, -1};
}

namespace {

// Search-map cells are numbered x + (319 - y) * 320 over at most 320 x 320.
constexpr int32_t kGridSize = 320;
constexpr int32_t kCellCount = kGridSize * kGridSize;
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;
constexpr LPCSTR kNoArea = "NO_AREA";

BOOL IsCell(int32_t cell)
{
    return cell >= 0 && cell < kCellCount;
}

// The resource name of the object's area, "NO_AREA" when the object or its
// area is missing (a lock-free look on the tick thread).
CString GetAreaNameOf(int32_t objectId)
{
    CGameObject* pObject = nullptr;
    if (objectId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(objectId, &pObject) != CGameObjectRegistry::kDone)
        return kNoArea;
    CString sName = pObject->m_pArea != nullptr ? pObject->m_pArea->resourceName.GetString() : CString(kNoArea);
    g_pObjectRegistry->ReleaseShareFast(objectId);
    return sName;
}

void WritePath(CMessageWriter& writer, const int32_t* path, int16_t count)
{
    for (int16_t i = 0; i < count; ++i)
        writer.WriteI32(path[i]);
}

// Reads count path cells into a new array; a negative count or a cell off
// the search map refuses the frame.
BOOL ReadPath(CMessageReader& reader, int16_t count, int32_t*& path)
{
    if (count < 0 || static_cast<uint32_t>(count) > reader.GetRemaining() / 4)
        return FALSE;
    if (count == 0)
        return TRUE;
    path = new int32_t[count];
    for (int16_t i = 0; i < count; ++i)
        if (!reader.ReadI32(path[i]) || !IsCell(path[i]))
            return FALSE;
    return TRUE;
}

} // namespace

// ---- "9" ---------------------------------------------------------------------

void CMessageStopActions::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageStopActions::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

// A creature drops its path, its search, its queue and its current action and
// stands (sequence 8); any other scriptable object only drops its actions.
void CMessageStopActions::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameAIBase* pObject = hold.GetAIObject();
    if (pObject == nullptr)
        return;
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature != nullptr) {
        pCreature->ClearPath();
        pCreature->CancelPathSearch();
    }
    pObject->ClearQueuedActions();
    pObject->SetCurrentAction(CScriptAction());
    if (pCreature != nullptr) {
        pCreature->SetSequence(8);
        pCreature->m_destination = {-1, -1};
    }
}

// ---- "x" ---------------------------------------------------------------------

CMessageSetPath::CMessageSetPath(int32_t startCell, const int32_t* path, int16_t count, int16_t pathIndex,
                                 int32_t destX, int32_t destY, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId), m_pathIndex(pathIndex), m_destX(destX), m_destY(destY),
      m_startCell(startCell), m_areaName(GetAreaNameOf(targetId))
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

void CMessageSetPath::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteResourceName(m_areaName);
    writer.WriteI32(m_startCell);
    writer.WriteI16(m_count);
    writer.WriteI16(m_pathIndex);
    writer.WriteI32(m_destX);
    writer.WriteI32(m_destY);
    WritePath(writer, m_path, m_count);
    writer.Finish(data, size);
}

BOOL CMessageSetPath::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    delete[] m_path;
    m_path = nullptr;
    m_count = 0;
    int16_t nCount = 0;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadResourceName(m_areaName) || !reader.ReadI32(m_startCell) ||
        !IsCell(m_startCell) || !reader.ReadI16(nCount) || !reader.ReadI16(m_pathIndex) ||
        !reader.ReadI32(m_destX) || !reader.ReadI32(m_destY))
        return FALSE;
    const BOOL bRead = ReadPath(reader, nCount, m_path);
    m_count = m_path != nullptr ? nCount : 0;
    return bRead;
}

// The creature steps onto the start cell when it stands elsewhere, then
// takes the path over and continues from the message's path index.
void CMessageSetPath::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pCreature->m_pArea == nullptr || pGame == nullptr ||
        pGame->GetLoadedArea(m_areaName) != pCreature->m_pArea)
        return;
    const int32_t nCellX = m_startCell % kGridSize;
    const int32_t nCellY = kGridSize - 1 - m_startCell / kGridSize;
    if (pCreature->m_pos.x / kCellWidth != nCellX || pCreature->m_pos.y / kCellHeight != nCellY)
        pCreature->JumpToPoint(nCellX * kCellWidth, nCellY * kCellHeight, FALSE);
    pCreature->SetPath(m_path, m_count);
    pCreature->m_pathIndex = m_pathIndex;
    pCreature->SetWalkingSound();
    m_path = nullptr;
    m_count = 0;
}

// ---- "p" ---------------------------------------------------------------------

void CMessageTurnTowards::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_point.x);
    writer.WriteI32(m_point.y);
    writer.Finish(data, size);
}

BOOL CMessageTurnTowards::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    int32_t x = 0, y = 0;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadI32(x) || !reader.ReadI32(y))
        return FALSE;
    m_point = {x, y};
    return TRUE;
}

void CMessageTurnTowards::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->TurnTowards(m_point);
}

// ---- "y" ---------------------------------------------------------------------

void CMessageSetSequence::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_sequence);
    writer.Finish(data, size);
}

BOOL CMessageSetSequence::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_sequence);
}

// The attack sequences follow the creature's selected weapon.
void CMessageSetSequence::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    uint8_t nSequence = m_sequence;
    pCreature->ResolveAttackKind(nSequence);
    pCreature->SetSequence(nSequence);
}

// ---- "~" ---------------------------------------------------------------------

void CMessageSetAnnouncedAction::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_actionId);
    writer.Finish(data, size);
}

BOOL CMessageSetAnnouncedAction::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_actionId);
}

void CMessageSetAnnouncedAction::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_announcedActionId = m_actionId;
}

// ---- "0" and "7" -------------------------------------------------------------

namespace {

// Raises the signal a creature's waiting action waits for.
void RaiseArrivalSignal(int32_t targetId)
{
    CMessageTargetHold hold(targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_arrivalSignal = 1;
}

} // namespace

void CMessageGroupSignal::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageGroupSignal::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageGroupSignal::Run()
{
    RaiseArrivalSignal(m_targetId);
}

void CMessageFollowerSignal::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageFollowerSignal::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageFollowerSignal::Run()
{
    RaiseArrivalSignal(m_targetId);
}

// ---- "&" ---------------------------------------------------------------------

void CMessageSetVisualState::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_kind);
    writer.WriteU8(m_value);
    writer.Finish(data, size);
}

BOOL CMessageSetVisualState::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_kind) && reader.ReadU8(m_value);
}

namespace {

// The overlay of each visual-state kind in the creature's overlay array
// ("Sanctry", "WebEntD", "MinorGlb", "SpShield", "GreaseD", "WebEntD");
// -1 for the kinds that are plain bytes.
constexpr int kOverlayOfKind[9] = {-1, 1, -1, -1, 0, 2, 3, 5, 4};

} // namespace

// Kinds 0, 2 and 3 are the blur, the invisible shimmer and the mirror-image
// count; the others switch an overlay, rewinding it when it comes on.
void CMessageSetVisualState::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr || m_kind > 8)
        return;
    switch (m_kind) {
    case 0:
        pCreature->m_blurred = m_value;
        if (m_value != 0)
            pCreature->ResetBlurTrail();
        return;
    case 2:
        pCreature->m_invisible = m_value;
        return;
    case 3:
        pCreature->m_mirrorImageCount = m_value;
        return;
    default:
        break;
    }
    CGameSpriteStateOverlay& overlay = pCreature->m_stateOverlays[kOverlayOfKind[m_kind]];
    if (overlay.m_shown == 0) {
        overlay.m_image.SetSequence(0);
        overlay.m_image.SetFrame(0);
    }
    if (m_kind >= 4 && m_kind <= 6)
        pCreature->m_overlaySound.Stop();
    overlay.m_shown = m_value;
}

// ---- "5" ---------------------------------------------------------------------

void CMessageApplyStateEffect::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_which);
    writer.Finish(data, size);
}

BOOL CMessageApplyStateEffect::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_which);
}

// A passing effect of petrification (which 1) or stone to flesh, built by
// the factory so that its own class does the work, applied once.
void CMessageApplyStateEffect::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    const POINT noPoint = {-1, -1};
    CGameEffectRecord record;
    InitEffectRecord(record, m_which == 1 ? CGameEffect::OPCODE_PETRIFICATION : CGameEffect::OPCODE_STONETOFLESH);
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, noPoint, -1, noPoint);
    if (pEffect == nullptr)
        return;
    pEffect->ApplyEffect(pCreature);
    delete pEffect;
}

// ---- "6" ---------------------------------------------------------------------

// Records the creature's place, look and state; the state ids are gathered
// when the message is marshalled.
CMessageUpdateCreature::CMessageUpdateCreature(CGameSprite* creature, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    if (creature == nullptr)
        return;
    if (creature->m_pArea != nullptr && creature->m_path != nullptr && creature->m_pathLength > 0) {
        m_count = creature->m_pathLength;
        m_pathIndex = creature->m_pathIndex;
        m_path = new int32_t[m_count];
        for (int16_t i = 0; i < m_count; ++i)
            m_path[i] = creature->m_path[i];
    }
    m_destX = creature->m_destination.x;
    m_destY = creature->m_destination.y;
    m_sequence = creature->m_sequence;
    m_posX = creature->m_pos.x;
    m_posY = creature->m_pos.y;
    m_facing = creature->m_direction;
    const CComputedStats& stats = creature->GetDerivedStats();
    m_stateFlags = stats.m_stateFlags;
    const uint8_t* pHitPoints = creature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    m_hitPoints = static_cast<int16_t>(pHitPoints[0] | (pHitPoints[1] << 8));
    const int16_t values[6] = {static_cast<int16_t>(stats.m_maxHitPoints), stats.m_armorClass,
                               stats.m_acCrushingMod, stats.m_acMissileMod, stats.m_acPiercingMod,
                               stats.m_acSlashingMod};
    for (int i = 0; i < 6; ++i)
        m_stats[i] = values[i];
    m_allegiance = creature->m_typeAI.m_allegiance;
    m_markerAllegiance = creature->m_typeAI.m_allegiance;
    CGameAnimationType* pType = creature->m_animation.m_animationType;
    m_speed = pType != nullptr ? pType->GetMoveScale() : 0.0;
}

void CMessageUpdateCreature::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteResourceName(GetAreaNameOf(m_targetId));
    writer.WriteI16(m_sequence);
    writer.WriteI32(m_posX);
    writer.WriteI32(m_posY);
    writer.WriteI16(m_facing);
    writer.WriteU32(m_stateFlags);
    writer.WriteI16(m_hitPoints);
    for (int16_t value : m_stats)
        writer.WriteI16(value);
    writer.WriteU8(m_allegiance);
    writer.WriteU8(m_markerAllegiance);
    writer.WriteU8(m_value8);
    // Only the first byte of the speed travels.
    uint8_t speedBytes[sizeof m_speed];
    std::memcpy(speedBytes, &m_speed, sizeof m_speed);
    writer.WriteU8(speedBytes[0]);
    writer.WriteU8(m_lastValue8);
    writer.WriteI32(m_hitPointBonus);
    writer.WriteI32(m_destX);
    writer.WriteI32(m_destY);
    // The creature keeps no list of state ids yet: none travel.
    writer.WriteI16(0);
    writer.WriteI16(m_count);
    writer.WriteI16(m_pathIndex);
    WritePath(writer, m_path, m_count);
    writer.Finish(data, size);
}

BOOL CMessageUpdateCreature::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    delete[] m_path;
    delete[] m_stateIds;
    m_path = nullptr;
    m_stateIds = nullptr;
    m_count = 0;
    m_stateIdCount = 0;
    uint8_t nSpeedByte = 0;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadResourceName(m_areaName) || !reader.ReadI16(m_sequence) ||
        !reader.ReadI32(m_posX) || !reader.ReadI32(m_posY) || !reader.ReadI16(m_facing) ||
        !reader.ReadU32(m_stateFlags) || !reader.ReadI16(m_hitPoints))
        return FALSE;
    for (int16_t& value : m_stats)
        if (!reader.ReadI16(value))
            return FALSE;
    if (!reader.ReadU8(m_allegiance) || !reader.ReadU8(m_markerAllegiance) || !reader.ReadU8(m_value8) ||
        !reader.ReadU8(nSpeedByte) || !reader.ReadU8(m_lastValue8) || !reader.ReadI32(m_hitPointBonus) ||
        !reader.ReadI32(m_destX) || !reader.ReadI32(m_destY))
        return FALSE;
    // The speed byte goes into the first byte of the speed member.
    std::memcpy(&m_speed, &nSpeedByte, 1);
    int16_t nStateIds = 0;
    if (!reader.ReadI16(nStateIds) || nStateIds < 0 || static_cast<uint32_t>(nStateIds) > reader.GetRemaining() / 4)
        return FALSE;
    if (nStateIds > 0) {
        m_stateIds = new int32_t[nStateIds];
        m_stateIdCount = nStateIds;
        for (int16_t i = 0; i < nStateIds; ++i)
            if (!reader.ReadI32(m_stateIds[i]))
                return FALSE;
    }
    int16_t nCount = 0;
    if (!reader.ReadI16(nCount) || !reader.ReadI16(m_pathIndex))
        return FALSE;
    const BOOL bRead = ReadPath(reader, nCount, m_path);
    m_count = m_path != nullptr ? nCount : 0;
    return bRead;
}

// Takes and gives back the hold of a creature; the receiving area travel
// reads the fields it needs.
void CMessageUpdateCreature::Run()
{
    CMessageTargetHold hold(m_targetId);
    (void)hold.GetCreature();
}

BOOL CMessageUpdateCreature::IsForArea(const CString& areaName) const
{
    return m_areaName == kNoArea || m_areaName.CompareNoCase(areaName) == 0;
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
// A viewer looks through its sight table (GetTerrainTable); the walking table
// bars ground that sight crosses, which the rays cannot take for a wall.
void CMessageSetViewer::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr || pCreature->m_pArea == nullptr)
        return;
    CVisibility& visibility = pCreature->m_pArea->visibility;
    if (m_on != 0) {
        visibility.AddViewer(pCreature->m_pos, pCreature->m_id, pCreature->GetTerrainTable());
        pCreature->m_lastSightPoint = pCreature->m_pos;
    } else {
        visibility.RemoveViewer(pCreature->m_pos, pCreature->m_id);
    }
}
