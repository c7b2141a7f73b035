// A door in an area: open or closed, with its lock and trap state in a flag
// word (bit 0 open, bit 1 locked). It is also a door of the tile map, named
// by its tile name, and blocks the search-map cells of its current state.
// Runs on the game-tick thread.
//
// Built from its 200-byte area-file record and written back by Marshal; the
// rest of the door (sounds, keys, triggers) comes with the area objects.
#pragma once

#include <cstdint>
#include <vector>

#include "resource/DkDataTypes.h"

#include "object/CGameAIBase.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameDoor : public CGameAIBase {
public:
    static constexpr uint32_t FLAG_OPEN = 0x1;
    static constexpr uint32_t FLAG_LOCKED = 0x2;
    static constexpr uint32_t RecordSize = 200;

    CGameDoor() { m_objectType = TYPE_DOOR; }
    // Reads the record (the file's closed bit becomes the open bit) and the
    // four vertex lists it names from the file's vertex table.
    CGameDoor(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);

    // A door built from its record, registered, added to the area at the
    // bottom centre of its current box, its current cells blocked and its
    // script name entered in the area's name table; null when the registry
    // refuses it.
    static CGameDoor* Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);
    // The door's record (the open bit turned back into the closed bit) and
    // its four vertex lists.
    void Marshal(areafile::CAreaObjectRecord& out);

    // The whole state at once, as another machine has it.
    void SetDoorState(uint8_t open, uint32_t flags, uint16_t trapped, uint16_t trapDetected);
    // Opens a closed door or closes an open one on behalf of the actor the
    // selector names. Least body: only the open bit changes; keys, locks,
    // traps, search-map cells, sounds and triggers come with the doors.
    void ToggleOpen(const CAIObjectType& actor);
    // Closes the door (when forced, or when it is open) and locks it; a door
    // that closes blocks its closed-state cells. Least body: the door-state
    // message comes with the doors.
    void CloseAndLock(BOOL force);

    // Puts the door back as the party leaves the area (mode 0). Least body:
    // what a door resets comes with the doors.
    virtual void Reset(int32_t mode);

    // The countdown of the highlight after a trap was found; a change is
    // sent to the other machines unless it came from one.
    void SetHighlightTimer(uint16_t ticks);

    // The door's strength, which scripts raise or lower: a signed 16-bit
    // field of the kept record (20 when the area file gave 0).
    int16_t GetStrength() const;
    void SetStrength(int16_t value);

    uint32_t m_flags = 0;
    uint16_t m_trapped = 0;
    uint16_t m_trapDetected = 0;
    CResourceName m_tileName;
    std::vector<POINT> m_closedOutline;
    std::vector<POINT> m_openOutline;
    std::vector<POINT> m_closedCells;     // search-map cells
    std::vector<POINT> m_openCells;
    RECT m_closedBox = {0, 0, 0, 0};      // right and bottom one past
    RECT m_openBox = {0, 0, 0, 0};
    uint8_t m_record[RecordSize] = {};    // the kept fields of the record
    uint16_t m_highlightTicks = 0;

private:
    const std::vector<POINT>& CurrentCells() const { return (m_flags & FLAG_OPEN) ? m_openCells : m_closedCells; }
};
