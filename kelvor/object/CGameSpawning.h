// A spawn point of an area (object type 32): makes creatures from up to ten
// creature resources at its point, at intervals and in the hours of its
// schedule. Runs on the game-tick thread.
//
// Keeps its whole 200-byte area-file record and writes it back as it stands,
// with the interval grown by each encounter. All its work is done in its
// turn test, which always answers false: the area never calls its update.
#pragma once

#include <cstdint>

#include "object/CGameObject.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameSprite;

class CGameSpawning : public CGameObject {
public:
    static constexpr uint32_t RecordSize = 200;
    static constexpr uint16_t MaxNames = 10;
    static constexpr uint16_t FLAG_ONCE = 0x1;
    // An interval at or above this no longer grows (times 15 it fills 16 bits).
    static constexpr uint16_t MaxGrowingInterval = 4369;

    CGameSpawning() { m_objectType = TYPE_SPAWN_POINT; }
    // Keeps the record; a spawn chance of 0 by day or by night reads as 100.
    explicit CGameSpawning(const uint8_t* pRecord);

    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }
    // Leaves the area, unregisters and deletes the object.
    void RemoveFromArea() override;
    // The spawn point's turn: when its chance comes and the party is near
    // without seeing the spot, an encounter is made. Always false.
    BOOL IsUpdateDue(BOOL clockRunning, uint32_t tickCounter) override;

    // A spawn point built from its record, registered and added to the
    // area's back list at its position; null when the registry refuses it.
    static CGameSpawning* Create(CGameArea* pArea, const uint8_t* pRecord);
    void Marshal(areafile::CAreaObjectRecord& out);

    // The number of names a spawn picks from: the record's count, at most 10.
    uint16_t GetNameCount() const;
    uint16_t GetDayChance() const;
    uint16_t GetNightChance() const;
    uint16_t GetInterval() const;
    // Whether the night chance applies at a game time: from 22:00 to 06:00.
    static bool IsNight(uint32_t time);

    uint8_t m_record[RecordSize] = {};
    uint8_t m_spawned = 0;                // an encounter was made and its creatures may still be about
    uint8_t m_placementTerrain[16] = {};  // cost per terrain code for placing creatures
    uint8_t m_sightTerrain[16] = {};      // cost per terrain code for the sight test

private:
    // The tests before an encounter; where the party is, for its facing.
    bool IsChanceDue(uint32_t time);
    bool IsPartyNearUnseen(uint8_t& levelSum, POINT& facingTarget);
    // Grows the interval and places the creatures.
    void MakeEncounter(uint32_t time, uint8_t levelSum, POINT facingTarget);
    // A creature of name index r, registered but not yet in the area; null
    // when it cannot be built.
    CGameSprite* BuildCreature(int32_t r, uint32_t time);
};
