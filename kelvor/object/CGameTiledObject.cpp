#include "object/CGameTiledObject.h"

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

constexpr uint32_t kTileName = 32;
constexpr uint32_t kFlags = 40;

std::vector<POINT> ReadList(const uint8_t* pRecord, int n, const uint8_t* pVertices, uint32_t vertexCount)
{
    const areafile::VertexListField field = areafile::TiledObjectLists[n];
    return areaobject::ReadVertexList(pVertices, vertexCount, ReadLE32(pRecord + field.first),
                                      ReadLE16(pRecord + field.count));
}

} // namespace

CGameTiledObject::CGameTiledObject(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount)
    : CGameTiledObject()
{
    std::memcpy(m_record, pRecord, RecordSize);
    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    m_tiledFlags = ReadLE32(pRecord + kFlags);
    m_closedCells = ReadList(pRecord, 0, pVertices, vertexCount);
    m_openCells = ReadList(pRecord, 1, pVertices, vertexCount);
}

CGameTiledObject* CGameTiledObject::Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                           uint32_t vertexCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pObject =
        static_cast<CGameTiledObject*>(areaobject::Register(new CGameTiledObject(pRecord, pVertices, vertexCount)));
    if (pObject == nullptr)
        return nullptr;
    const bool open = (pObject->m_tiledFlags & FLAG_OPEN) != 0;
    const std::vector<POINT>& cells = open ? pObject->m_openCells : pObject->m_closedCells;
    pArea->searchMap.AddDoorCells(cells.data(), static_cast<int32_t>(cells.size()));
    const POSITION position = pArea->tiledObjects.AddTail(&pObject->m_tiledObject);
    pObject->m_tiledObject.Init(pArea->wedResource, CResourceName::FromField(pRecord + kTileName), position,
                                open ? CTiledObject::Open : CTiledObject::Closed);
    pObject->AddToArea(pArea, POINT{-1, -1}, 0, LIST_SORTED);
    areaobject::EnterName(pArea, pObject->m_scriptName, pObject->GetId());
    return pObject;
}

void CGameTiledObject::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_TILED_OBJECT;
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    areaobject::CopyRanges(pRecord, m_record, {{0, 40}});
    WriteLE32(pRecord + kFlags, m_tiledFlags);
    WriteLE16(pRecord + areafile::TiledObjectLists[0].count, static_cast<uint16_t>(m_closedCells.size()));
    WriteLE16(pRecord + areafile::TiledObjectLists[1].count, static_cast<uint16_t>(m_openCells.size()));
    out.vertexLists = {areaobject::WriteVertexList(m_closedCells), areaobject::WriteVertexList(m_openCells)};
}

void CGameTiledObject::RemoveFromArea()
{
    if (m_pArea != nullptr && m_tiledObject.listPosition != nullptr) {
        m_pArea->tiledObjects.RemoveAt(m_tiledObject.listPosition);
        m_tiledObject.listPosition = nullptr;
    }
    CGameAIBase::RemoveFromArea();
}
