// A trigger region of an area (object type 65): a trap, an information
// region or a travel region, given by an outline and its bounding box.
// Runs on the game-tick thread.
//
// Built from its 196-byte area-file record and written back by Marshal; the
// region's behaviour comes with the area objects.
#pragma once

#include <cstdint>
#include <vector>

#include "resource/DkDataTypes.h"

#include "object/CGameAIBase.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameTrigger : public CGameAIBase {
public:
    static constexpr uint16_t TYPE_PROXIMITY = 0;
    static constexpr uint16_t TYPE_INFORMATION = 1;
    static constexpr uint16_t TYPE_TRAVEL = 2;
    static constexpr uint32_t FLAG_DEACTIVATED = 0x100;
    static constexpr uint32_t RecordSize = 196;

    CGameTrigger() { m_objectType = TYPE_TRIGGER_REGION; }
    // Reads the record (pointer shape 30 reads as 42) and its outline from
    // the file's vertex table.
    CGameTrigger(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);

    // A region built from its record, registered, added to the area at the
    // centre of its box and its script name entered in the area's name
    // table; null when the registry refuses it.
    static CGameTrigger* Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                uint32_t vertexCount);
    // The region's record, its sound name included, and its outline.
    void Marshal(areafile::CAreaObjectRecord& out);
    // As a door's: a changed countdown is sent to the other machines first.
    void SetHighlightTimer(uint16_t ticks);

    uint16_t m_regionType = 0;
    RECT m_box = {0, 0, 0, 0};            // right and bottom one past
    std::vector<POINT> m_outline;
    uint32_t m_pointer = 0;
    CResourceName m_destinationArea;
    char m_destinationEntrance[32] = {};
    uint32_t m_triggerFlags = 0;
    uint16_t m_trapped = 0;
    uint16_t m_trapDetected = 0;
    uint16_t m_highlightTicks = 0;        // 0 at load
    CResourceName m_sound;
    uint8_t m_record[RecordSize] = {};    // the kept fields of the record
};
