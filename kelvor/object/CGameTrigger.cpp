#include "object/CGameTrigger.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "message/CMessageHighlight.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kType = 32;
constexpr uint32_t kBox = 34;
constexpr uint32_t kPointer = 52;
constexpr uint32_t kDestinationArea = 56;
constexpr uint32_t kDestinationEntrance = 64;
constexpr uint32_t kFlags = 96;
constexpr uint32_t kTrapped = 108;
constexpr uint32_t kTrapDetected = 110;
constexpr uint32_t kSound = 172;

} // namespace

CGameTrigger::CGameTrigger(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount) : CGameTrigger()
{
    std::memcpy(m_record, pRecord, RecordSize);
    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    m_regionType = ReadLE16(pRecord + kType);
    m_box = areaobject::ReadBox(pRecord + kBox);
    m_outline = areaobject::ReadVertexList(pVertices, vertexCount, ReadLE32(pRecord + areafile::RegionOutline.first),
                                           ReadLE16(pRecord + areafile::RegionOutline.count));
    areaobject::ReduceOutline(m_outline);
    m_pointer = ReadLE32(pRecord + kPointer);
    if (m_pointer == 30)
        m_pointer = 42;
    m_destinationArea.SetFromField(pRecord + kDestinationArea);
    std::memcpy(m_destinationEntrance, pRecord + kDestinationEntrance, sizeof m_destinationEntrance);
    m_triggerFlags = ReadLE32(pRecord + kFlags);
    m_trapped = ReadLE16(pRecord + kTrapped);
    m_trapDetected = ReadLE16(pRecord + kTrapDetected);
    m_sound.SetFromField(pRecord + kSound);
}

CGameTrigger* CGameTrigger::Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                   uint32_t vertexCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pRegion = static_cast<CGameTrigger*>(areaobject::Register(new CGameTrigger(pRecord, pVertices, vertexCount)));
    if (pRegion == nullptr)
        return nullptr;
    const RECT& box = pRegion->m_box;
    pRegion->AddToArea(pArea, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, 0, LIST_BACK);
    areaobject::EnterName(pArea, pRegion->m_scriptName, pRegion->GetId());
    return pRegion;
}

void CGameTrigger::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_TRIGGER_REGION;
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    areaobject::CopyRanges(pRecord, m_record, {{0, 32}, {100, 8}, {112, 20}, {180, 16}});
    WriteLE16(pRecord + kType, m_regionType);
    areaobject::WriteBox(pRecord + kBox, m_box);
    WriteLE16(pRecord + areafile::RegionOutline.count, static_cast<uint16_t>(m_outline.size()));
    WriteLE32(pRecord + kPointer, m_pointer);
    m_destinationArea.CopyTo(pRecord + kDestinationArea);
    std::memcpy(pRecord + kDestinationEntrance, m_destinationEntrance, sizeof m_destinationEntrance);
    WriteLE32(pRecord + kFlags, m_triggerFlags);
    WriteLE16(pRecord + kTrapped, m_trapped);
    WriteLE16(pRecord + kTrapDetected, m_trapDetected);
    // The sound name is written back, so that a saved region keeps its sound.
    m_sound.CopyTo(pRecord + kSound);
    out.vertexLists = {areaobject::WriteVertexList(m_outline)};
}

void CGameTrigger::SetHighlightTimer(uint16_t ticks)
{
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}
