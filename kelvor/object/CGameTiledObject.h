// A tiled object of an area (object type 81): a door of the tile map that is
// not a door object, switched between its open and closed tiles, blocking
// the search-map cells of its current state. Runs on the game-tick thread.
//
// Built from its 104-byte area-file record and written back by Marshal, so
// that a saved area keeps its tiled objects.
#pragma once

#include <cstdint>
#include <vector>

#include "area/CTiledObject.h"
#include "object/CGameAIBase.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameTiledObject : public CGameAIBase {
public:
    static constexpr uint32_t RecordSize = 104;
    static constexpr uint32_t FLAG_OPEN = 0x1;

    CGameTiledObject() { m_objectType = TYPE_TILED_OBJECT; }
    CGameTiledObject(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);

    // A tiled object built from its record, registered, its current cells
    // blocked, put on the area's tiled-object list (its tile-map door must
    // exist) and its script name entered in the area's name table; null when
    // the registry refuses it.
    static CGameTiledObject* Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                    uint32_t vertexCount);
    void Marshal(areafile::CAreaObjectRecord& out);
    // Leaves the area's tiled-object list too.
    void RemoveFromArea() override;

    uint32_t m_tiledFlags = 0;
    std::vector<POINT> m_closedCells;
    std::vector<POINT> m_openCells;
    CTiledObject m_tiledObject;
    uint8_t m_record[RecordSize] = {};
};
