#include "object/CGameDoor.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kFlags = 40;
constexpr uint32_t kClosedBox = 56;
constexpr uint32_t kOpenBox = 64;
constexpr uint32_t kDefaultedValue = 84;     // a stored 0 reads as 20
constexpr uint32_t kTrapped = 112;
constexpr uint32_t kTrapDetected = 114;
constexpr uint32_t kFileClosedBit = 0x1;

std::vector<POINT> ReadList(const uint8_t* pRecord, int n, const uint8_t* pVertices, uint32_t vertexCount)
{
    const areafile::VertexListField field = areafile::DoorLists[n];
    return areaobject::ReadVertexList(pVertices, vertexCount, ReadLE32(pRecord + field.first),
                                      ReadLE16(pRecord + field.count));
}

} // namespace

CGameDoor::CGameDoor(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount) : CGameDoor()
{
    std::memcpy(m_record, pRecord, RecordSize);
    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    m_tileName.SetFromField(pRecord + 32);
    m_flags = ReadLE32(pRecord + kFlags) ^ kFileClosedBit;
    m_closedOutline = ReadList(pRecord, 0, pVertices, vertexCount);
    m_openOutline = ReadList(pRecord, 1, pVertices, vertexCount);
    m_closedCells = ReadList(pRecord, 2, pVertices, vertexCount);
    m_openCells = ReadList(pRecord, 3, pVertices, vertexCount);
    areaobject::ReduceOutline(m_closedOutline);
    areaobject::ReduceOutline(m_openOutline);
    m_closedBox = areaobject::ReadBox(pRecord + kClosedBox);
    m_openBox = areaobject::ReadBox(pRecord + kOpenBox);
    if (ReadLE16(m_record + kDefaultedValue) == 0)
        WriteLE16(m_record + kDefaultedValue, 20);
    m_trapped = ReadLE16(pRecord + kTrapped);
    m_trapDetected = ReadLE16(pRecord + kTrapDetected);
}

CGameDoor* CGameDoor::Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pDoor = static_cast<CGameDoor*>(areaobject::Register(new CGameDoor(pRecord, pVertices, vertexCount)));
    if (pDoor == nullptr)
        return nullptr;
    const RECT& box = (pDoor->m_flags & FLAG_OPEN) ? pDoor->m_openBox : pDoor->m_closedBox;
    const std::vector<POINT>& cells = pDoor->CurrentCells();
    pArea->searchMap.AddDoorCells(cells.data(), static_cast<int32_t>(cells.size()));
    pDoor->AddToArea(pArea, POINT{(box.left + box.right - 1) / 2, box.bottom - 1}, 0, LIST_SORTED);
    areaobject::EnterName(pArea, pDoor->m_scriptName, pDoor->GetId());
    return pDoor;
}

void CGameDoor::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_DOOR;
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    areaobject::CopyRanges(pRecord, m_record, {{0, 40}, {84, 20}, {108, 4}, {116, 24}, {140, 12}, {180, 12}});
    WriteLE32(pRecord + kFlags, m_flags ^ kFileClosedBit);
    WriteLE16(pRecord + 48, static_cast<uint16_t>(m_closedOutline.size()));
    WriteLE16(pRecord + 50, static_cast<uint16_t>(m_openOutline.size()));
    WriteLE16(pRecord + 76, static_cast<uint16_t>(m_closedCells.size()));
    WriteLE16(pRecord + 78, static_cast<uint16_t>(m_openCells.size()));
    areaobject::WriteBox(pRecord + kClosedBox, m_closedBox);
    areaobject::WriteBox(pRecord + kOpenBox, m_openBox);
    WriteLE16(pRecord + kTrapped, m_trapped);
    WriteLE16(pRecord + kTrapDetected, m_trapDetected);
    out.vertexLists = {areaobject::WriteVertexList(m_closedOutline), areaobject::WriteVertexList(m_openOutline),
                       areaobject::WriteVertexList(m_closedCells), areaobject::WriteVertexList(m_openCells)};
}
#include "message/CMessageHighlight.h"

void CGameDoor::SetDoorState(uint8_t open, uint32_t flags, uint16_t trapped, uint16_t trapDetected)
{
    m_flags = (flags & ~FLAG_OPEN) | (open != 0 ? FLAG_OPEN : 0);
    m_trapped = trapped;
    m_trapDetected = trapDetected;
}

int16_t CGameDoor::GetStrength() const
{
    return static_cast<int16_t>(ReadLE16(m_record + kDefaultedValue));
}

void CGameDoor::SetStrength(int16_t value)
{
    WriteLE16(m_record + kDefaultedValue, static_cast<uint16_t>(value));
}

void CGameDoor::ToggleOpen(const CAIObjectType& /*actor*/)
{
    m_flags ^= FLAG_OPEN;
}

void CGameDoor::CloseAndLock(BOOL force)
{
    if (force || (m_flags & FLAG_OPEN)) {
        const BOOL wasOpen = (m_flags & FLAG_OPEN) != 0;
        m_flags &= ~FLAG_OPEN;
        if (wasOpen && m_pArea != nullptr) {
            m_pArea->searchMap.RemoveDoorCells(m_openCells.data(), static_cast<int32_t>(m_openCells.size()));
            m_pArea->searchMap.AddDoorCells(m_closedCells.data(), static_cast<int32_t>(m_closedCells.size()));
        }
    }
    m_flags |= FLAG_LOCKED;
}

void CGameDoor::Reset(int32_t /*mode*/) {}

void CGameDoor::SetHighlightTimer(uint16_t ticks)
{
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}
