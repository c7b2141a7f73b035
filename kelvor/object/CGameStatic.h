// A static animation of an area (object type 48): a cell animation shown at
// a point in the hours of its schedule, alone or in a group of statics that
// share their light or run in step. Updates run on the game-tick thread,
// drawing in the area's render pass under the area's list lock.
//
// Keeps its whole 76-byte area-file record and writes it back as it stands,
// with y raised by the height while the object exists.
#pragma once

#include <cstdint>
#include <vector>

#include "object/CGameObject.h"

namespace areafile {
class CAreaObjectRecord;
}

class CCellImage;

class CGameStatic : public CGameObject {
public:
    static constexpr uint32_t RecordSize = 76;
    static constexpr uint32_t FLAG_ENABLED = 0x1;
    static constexpr uint32_t FLAG_COPY_PICTURE = 0x2;
    static constexpr uint32_t FLAG_AREA_LIGHT = 0x4;
    static constexpr uint32_t FLAG_WITH_CREATURES = 0x8;
    static constexpr uint32_t FLAG_WALL_BITS = 0xF0;
    static constexpr uint32_t FLAG_LUMINANCE = 0x100;
    static constexpr uint32_t FLAG_LUMINANCE_RANGE = 0x400;
    static constexpr uint32_t FLAG_LUMINANCE_GROUP = 0x800;
    static constexpr uint32_t FLAG_SYNC_LEADER = 0x1000;
    static constexpr uint32_t FLAG_SYNC_GROUP = 0x2000;

    CGameStatic() { m_objectType = TYPE_STATIC_ANIMATION; }
    // The object of the record, with its cell built and set to the record's
    // sequence at a random frame; not yet registered nor in an area.
    explicit CGameStatic(const uint8_t* pRecord);
    ~CGameStatic() override;

    void Update() override;
    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }
    // Leaves the area, unregisters and deletes the object.
    void RemoveFromArea() override;
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface) override;
    BOOL IsUpdateDue(BOOL clockRunning, uint32_t tickCounter) override;
    virtual uint32_t GetFlags() const;
    // Stores the record's flags (scripts show and hide the static).
    void SetFlags(uint32_t flags);
    // Sets or clears the enabled bit (a script switches statics by name).
    void SetEnabled(BOOL enable);
    // The name of the record (32 bytes, which it may fill).
    CString GetName() const;

    // A static built from its record, registered and added to the area's
    // sorted list at its ground point raised by its height; null when the
    // registry refuses it.
    static CGameStatic* Create(CGameArea* pArea, const uint8_t* pRecord);
    // The record with the ground point: the height taken off y again.
    void Marshal(areafile::CAreaObjectRecord& out);

    int16_t GetHeight() const;
    uint16_t GetFirstGroup() const;
    uint16_t GetSecondGroup() const;
    // Whether bit (hour of the game day) of the active hours is set.
    bool IsActiveHour() const;

    uint8_t m_record[RecordSize] = {};
    CCellImage* m_pCell = nullptr;        // a LuminanceCell with FLAG_LUMINANCE; owned
    std::vector<int32_t> m_followers;     // the statics this one drives as its group's leader
    BOOL m_driven = FALSE;                // driven by a group leader: takes no turns of its own
};

// One group of statics that share a key.
struct CGameStaticGroup {
    uint16_t key = 0;
    std::vector<CGameStatic*> members;
    std::vector<CGameStatic*> flagged;
    int32_t greatest = -1;
    int32_t least = 0x7FFFFFFF;
};

// The static animations of one kind of animation group, by key: the load
// adds every static of a group, then completes the groups. Used only while
// the area loads, on the loading thread.
class CGameStaticGroupList {
public:
    void AddStatic(CGameStatic* pStatic, uint16_t key, bool flagged);
    // Luminance groups: the members normalise their brightness over the
    // range of the flagged members.
    void ShareLuminanceRanges();
    // Synchronised groups: the leader takes the turns and advances the
    // other members with itself.
    void LinkSynchronizedGroups();

    std::vector<CGameStaticGroup> groups;
};
