#include "message/CMessage.h"

#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"

// How a creature looks: its animation, its facing, one or all colour
// ranges, its colour lists, and its stored colours applied again. Every run
// acts on a creature only.

namespace {

constexpr int kStoredColorCount = 8;      // colour values kept by the creature
constexpr int kSettableColorCount = 7;    // ranges a set-colour-range message may set
constexpr uint8_t kFootprintNone = 2;     // movement kind whose footprint is not on the search map

// The creature's stored colour values, in its base statistics.
uint8_t* StoredColors(CGameSprite* creature)
{
    return creature->m_baseStats + (CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET);
}

// The creature's footprint on its area's search map.
void MoveFootprint(CGameSprite* creature, BOOL add)
{
    CGameArea* pArea = creature->m_pArea;
    if (pArea == nullptr || creature->m_animation.GetMovementKind() == kFootprintNone)
        return;
    const POINT cell = {creature->m_pos.x / 16, creature->m_pos.y / 12};
    const uint8_t nSize = creature->m_animation.GetPersonalSpace();
    if (add)
        pArea->searchMap.AddObject(cell, nSize);
    else
        pArea->searchMap.RemoveObject(cell, nSize);
}


} // namespace

// ---- "D" ---------------------------------------------------------------------

void CMessageSetAnimation::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU16(m_animationId);
    writer.Finish(data, size);
}

BOOL CMessageSetAnimation::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU16(m_animationId);
}

// The equipment comes off, the footprint leaves the search map, the new
// animation type replaces the old one, and both go back.
void CMessageSetAnimation::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    pCreature->UnequipAll(FALSE);
    MoveFootprint(pCreature, FALSE);
    CColorSetup setup;
    setup.Init(nullptr);
    pCreature->GetColorSetup(setup);
    delete pCreature->m_animation.m_animationType;
    pCreature->m_animation.m_animationType = CGameAnimationType::Create(
        m_animationId, StoredColors(pCreature), static_cast<uint16_t>(pCreature->m_direction), &setup);
    MoveFootprint(pCreature, TRUE);
    pCreature->EquipAll(FALSE);
    pCreature->JumpToPoint(pCreature->m_pos.x, pCreature->m_pos.y, TRUE);
}

// ---- "E" ---------------------------------------------------------------------

void CMessageSetDirection::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_direction);
    writer.Finish(data, size);
}

BOOL CMessageSetDirection::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_direction);
}

void CMessageSetDirection::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->TurnTo(m_direction);
}

// ---- "J" ---------------------------------------------------------------------

void CMessageSetColorRange::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteBytes(m_colors, sizeof m_colors);
    writer.WriteI16(m_range);
    writer.WriteI16(m_colorValue);
    writer.Finish(data, size);
}

BOOL CMessageSetColorRange::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadBytes(m_colors, sizeof m_colors) &&
           reader.ReadI16(m_range) && reader.ReadI16(m_colorValue);
}

// Range -1 stores and sets all seven; any other range is set on the
// animation only.
void CMessageSetColorRange::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    if (m_range == -1) {
        uint8_t* colors = StoredColors(pCreature);
        for (int i = 0; i < kSettableColorCount; ++i) {
            colors[i] = m_colors[i];
            pCreature->m_animation.SetColorRange(static_cast<uint8_t>(i), m_colors[i]);
        }
    } else {
        pCreature->m_animation.SetColorRange(static_cast<uint8_t>(m_range), static_cast<uint8_t>(m_colorValue));
    }
}

// ---- "K" ---------------------------------------------------------------------

void CMessageRefreshColors::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageRefreshColors::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageRefreshColors::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    const uint8_t* colors = StoredColors(pCreature);
    for (int i = 0; i < kStoredColorCount; ++i)
        pCreature->m_animation.SetColorRange(static_cast<uint8_t>(i), colors[i]);
    pCreature->m_animation.ResetColorEffects();
}

// ---- "L" ---------------------------------------------------------------------

CMessageSetColors::CMessageSetColors(CGameSprite* creature, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    if (creature == nullptr)
        return;
    m_colorRanges = creature->GetDerivedStats().m_colorRanges;
    m_colorEffects = creature->GetDerivedStats().m_colorEffects;
}

void CMessageSetColors::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    uint8_t* pRanges = nullptr;
    const int32_t nRanges = m_colorRanges.Marshal(pRanges);
    writer.WriteI32(nRanges);
    writer.WriteBytes(pRanges, static_cast<uint32_t>(nRanges));
    delete[] pRanges;
    uint8_t* pEffects = nullptr;
    const int32_t nEffects = m_colorEffects.Marshal(pEffects);
    writer.WriteI32(nEffects);
    writer.WriteBytes(pEffects, static_cast<uint32_t>(nEffects));
    delete[] pEffects;
    writer.Finish(data, size);
}

// Refuses byte counts that are not whole entries before the list readers
// see them.
BOOL CMessageSetColors::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    uint32_t nOwner;
    int32_t nRemoteId, nRanges, nEffects;
    if (!reader.ReadU32(nOwner) || !reader.ReadI32(nRemoteId) || !reader.ReadI32(nRanges) || nRanges < 0 ||
        nRanges % CColorRangeEntry::SIZE != 0 || static_cast<uint32_t>(nRanges) > reader.GetRemaining())
        return FALSE;
    std::vector<uint8_t> ranges(static_cast<size_t>(nRanges));
    if (!reader.ReadBytes(ranges.data(), static_cast<uint32_t>(nRanges)) || !reader.ReadI32(nEffects) ||
        nEffects < 0 || nEffects % CColorEffectEntry::SIZE != 0 ||
        static_cast<uint32_t>(nEffects) > reader.GetRemaining())
        return FALSE;
    std::vector<uint8_t> effects(static_cast<size_t>(nEffects));
    if (!reader.ReadBytes(effects.data(), static_cast<uint32_t>(nEffects)))
        return FALSE;
    m_colorRanges.Clear();
    m_colorRanges.Unmarshal(ranges.data(), nRanges);
    m_colorEffects.Clear();
    m_colorEffects.Unmarshal(effects.data(), nEffects);
    return CMessageReader::MapReference(nOwner, nRemoteId, m_targetId) == CMessageReader::REFERENCE_KNOWN;
}

void CMessageSetColors::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    m_colorRanges.Apply(pCreature);
    m_colorEffects.Apply(pCreature);
}
