/*
 * Keeps a group of map tiles and the search-map cells it blocks in step with one state bit. Create
 * builds the object from its record and enters it in the area, Toggle flips the bit and moves the
 * tile state and the blocked cells with it, and Marshal writes the current state back. The area's
 * tiledObjects list holds a pointer to the m_tiledObject member, so RemoveFromArea takes it off
 * before the object goes.
 */
#include "object/CGameTiledObject.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <cstring>

using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kTileName = 32;
constexpr uint32_t kFlags = 40;

} // namespace

CGameTiledObject::CGameTiledObject(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount)
    : CGameTiledObject()
{
    DK_ASSERT(pRecord != nullptr);
    std::memcpy(m_record, pRecord, RecordSize);
    m_tileName.SetFromField(pRecord + kTileName);
    m_tiledFlags = ReadLE32(pRecord + kFlags);
    std::memcpy(m_name, pRecord, sizeof m_name);
    // List 0 belongs to the first state and list 1 to the second; Marshal writes them in the same
    // order.
    m_firstCells = areaobject::ReadRecordVertexList(pRecord, areafile::TiledObjectLists[0], pVertices, vertexCount);
    m_secondCells = areaobject::ReadRecordVertexList(pRecord, areafile::TiledObjectLists[1], pVertices, vertexCount);
}

// The object is registered before it touches the area, so a refused one
// leaves no trace there and the loader goes on without it.
CGameTiledObject* CGameTiledObject::Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                           uint32_t vertexCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    if (pArea == nullptr || pRecord == nullptr)
        return nullptr;
    auto* pObject =
        static_cast<CGameTiledObject*>(areaobject::Register(new CGameTiledObject(pRecord, pVertices, vertexCount)));
    if (pObject == nullptr)
        return nullptr;
    const bool second = pObject->IsSecondState();
    // Joins the list first, because Init is handed the position that AddTail returns.
    const POSITION position = pArea->tiledObjects.AddTail(&pObject->m_tiledObject);
    pObject->m_tiledObject.Init(pArea->wedResource, pObject->m_tileName, position, second ? TILE_SECOND : TILE_FIRST);
    const std::vector<POINT>& cells = second ? pObject->m_secondCells : pObject->m_firstCells;
    pArea->searchMap.AddDoorCells(cells.data(), static_cast<int32_t>(cells.size()));
    pObject->AddToArea(pArea, POINT{0, 0}, 0, LIST_SORTED);
    areaobject::EnterName(pArea, pObject->m_name, pObject->GetId());
    return pObject;
}

void CGameTiledObject::Toggle()
{
    const bool second = !IsSecondState();
    if (second)
        m_tiledFlags |= FLAG_SECOND_STATE;
    else
        m_tiledFlags &= ~FLAG_SECOND_STATE;
    m_tiledObject.targetState = second ? TILE_SECOND : TILE_FIRST;
    // Outside an area only the bit and the target state change, as there is no search map to
    // update.
    if (m_pArea == nullptr)
        return;
    const std::vector<POINT>& released = second ? m_firstCells : m_secondCells;
    const std::vector<POINT>& blocked = second ? m_secondCells : m_firstCells;
    // Cells are released before the others are blocked, so for a cell in both lists the blocking
    // call comes last.
    if (!released.empty())
        m_pArea->searchMap.RemoveDoorCells(released.data(), static_cast<int32_t>(released.size()));
    if (!blocked.empty())
        m_pArea->searchMap.AddDoorCells(blocked.data(), static_cast<int32_t>(blocked.size()));
}

void CGameTiledObject::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_TILED_OBJECT;
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    // Takes the first 40 bytes, the two names, as read; the flags at 40 come from m_tiledFlags, so
    // a toggled object is saved in its new state.
    areaobject::CopyRanges(pRecord, m_record, {{0, 40}});
    WriteLE32(pRecord + kFlags, m_tiledFlags);
    WriteLE16(pRecord + areafile::TiledObjectLists[0].count, static_cast<uint16_t>(m_firstCells.size()));
    WriteLE16(pRecord + areafile::TiledObjectLists[1].count, static_cast<uint16_t>(m_secondCells.size()));
    out.vertexLists = {areaobject::WriteVertexList(m_firstCells), areaobject::WriteVertexList(m_secondCells)};
}

void CGameTiledObject::RemoveFromArea()
{
    if (m_pArea != nullptr && m_tiledObject.listPosition != nullptr) {
        m_pArea->tiledObjects.RemoveAt(m_tiledObject.listPosition);
        m_tiledObject.listPosition = nullptr;
    }
    CGameAIBase::RemoveFromArea();
}
