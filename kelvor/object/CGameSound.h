// An ambient sound of an area (object type 16): up to ten sound resources
// played at a point, at intervals and in the hours of its schedule. Runs on
// the game-tick thread.
//
// Keeps its whole 212-byte area-file record and writes it back as it stands;
// the playing comes with the area objects.
#pragma once

#include <cstdint>

#include "object/CGameObject.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameSound : public CGameObject {
public:
    static constexpr uint32_t RecordSize = 212;
    static constexpr uint32_t FLAG_ACTIVE = 0x1;
    static constexpr uint32_t FLAG_LOOPING = 0x2;
    static constexpr uint16_t MaxNames = 10;

    CGameSound() { m_objectType = TYPE_AMBIENT_SOUND; }
    // Keeps the record with the volume lowered to 100, the interval's
    // variation to half the interval, and the looping flag kept only for a
    // sound of exactly one name. A record without names is an assertion.
    explicit CGameSound(const uint8_t* pRecord);

    // A sound built from its record, registered and added to the area's
    // front list at its position; null when the registry refuses it.
    static CGameSound* Create(CGameArea* pArea, const uint8_t* pRecord);
    void Marshal(areafile::CAreaObjectRecord& out);
    // Least body: the object goes on through any time that passed while its
    // area was not loaded; what it does with the time comes with the area
    // objects.
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }

    // The number of names a play picks from: the record's count, at most 10.
    uint16_t GetNameCount() const;
    uint32_t GetFlags() const;
    // Switches the sound off (FALSE) or on (TRUE): the enabled bit of the
    // record's flags. Least body: stopping a playing sound comes with the
    // playing.
    void SetEnabled(BOOL enabled);

    uint8_t m_record[RecordSize] = {};
};
