// A spawn point of an area (object type 32): makes creatures from up to ten
// creature resources at its point, at intervals and in the hours of its
// schedule. Runs on the game-tick thread.
//
// Keeps its whole 200-byte area-file record and writes it back as it stands;
// the spawning comes with the area objects.
#pragma once

#include <cstdint>

#include "object/CGameObject.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameSpawning : public CGameObject {
public:
    static constexpr uint32_t RecordSize = 200;
    static constexpr uint16_t MaxNames = 10;

    CGameSpawning() { m_objectType = TYPE_SPAWN_POINT; }
    // Keeps the record; a spawn chance of 0 by day or by night reads as 100.
    explicit CGameSpawning(const uint8_t* pRecord);

    // A spawn point built from its record, registered and added to the
    // area's front list at its position; null when the registry refuses it.
    static CGameSpawning* Create(CGameArea* pArea, const uint8_t* pRecord);
    void Marshal(areafile::CAreaObjectRecord& out);
    // Least body: the object goes on through any time that passed while its
    // area was not loaded; what it does with the time comes with the area
    // objects.
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }

    // The number of names a spawn picks from: the record's count, at most 10.
    uint16_t GetNameCount() const;
    uint16_t GetDayChance() const;
    uint16_t GetNightChance() const;

    uint8_t m_record[RecordSize] = {};
};
