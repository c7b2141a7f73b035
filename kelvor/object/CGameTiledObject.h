// A tiled object of an area (object type 81): a named group of the tile map's
// tiles that shows one of two pictures, and the search-map cells the group
// blocks in each state; a script switches it. It has no picture, outline,
// lock, trap, sound or script of its own and stands at (0, 0). Runs on the
// game-tick thread.
//
// Built from its 104-byte area-file record through Create and written back
// by Marshal, so that a saved area keeps its tiled objects.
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
    static constexpr uint32_t FLAG_SECOND_STATE = 0x1;
    // The group's tile-map state in each of the two states.
    static constexpr uint16_t TILE_FIRST = 1;
    static constexpr uint16_t TILE_SECOND = 2;

    CGameTiledObject() { m_objectType = TYPE_TILED_OBJECT; }
    // Reads the record and the two cell lists it names from the file's
    // vertex table (a list beyond the table is an assertion).
    CGameTiledObject(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);

    // A tiled object built from its record and registered, its tile state on
    // the area's list (its tile-map group must exist), the cells of its state
    // blocked, added to the area at (0, 0) and its name entered in the area's
    // name table; null when the registry refuses it.
    static CGameTiledObject* Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                    uint32_t vertexCount);
    void Marshal(areafile::CAreaObjectRecord& out);
    // Takes the tile state off the area's list, leaves the area and the
    // registry and deletes itself.
    void RemoveFromArea() override;

    // Switches to the other state: bit 0, the tile state and the blocked
    // cells. No occupancy check, sound, trigger or message.
    void Toggle();

    bool IsSecondState() const { return (m_tiledFlags & FLAG_SECOND_STATE) != 0; }

    CResourceName m_tileName;
    uint32_t m_tiledFlags = 0;            // bit 0: second state; other bits carried
    std::vector<POINT> m_firstCells;      // blocked while bit 0 is clear
    std::vector<POINT> m_secondCells;     // blocked while bit 0 is set
    CTiledObject m_tiledObject;           // on the area's tiledObjects while in an area
    char m_name[32] = {};                 // may fill all 32 bytes
    uint8_t m_record[RecordSize] = {};    // the record as read, for the bytes not interpreted
};
