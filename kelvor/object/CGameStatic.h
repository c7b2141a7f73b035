// A static animation of an area (object type 48): a cell animation shown at
// a point in the hours of its schedule, alone or in a group of statics that
// share their light or run in step. Runs on the game-tick thread.
//
// Keeps its whole 76-byte area-file record and writes it back as it stands;
// the drawing comes with the area objects.
#pragma once

#include <cstdint>
#include <vector>

#include "object/CGameObject.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameStatic : public CGameObject {
public:
    static constexpr uint32_t RecordSize = 76;
    static constexpr uint32_t FLAG_WITH_CREATURES = 0x8;

    CGameStatic() { m_objectType = TYPE_STATIC_ANIMATION; }
    explicit CGameStatic(const uint8_t* pRecord);

    // A static built from its record, registered and added to the area's
    // sorted list at its ground point raised by its height; null when the
    // registry refuses it.
    static CGameStatic* Create(CGameArea* pArea, const uint8_t* pRecord);
    // The record with the ground point: the height taken off y again.
    void Marshal(areafile::CAreaObjectRecord& out);
    // Least body: the object goes on through any time that passed while its
    // area was not loaded; what it does with the time comes with the area
    // objects.
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }

    uint32_t GetFlags() const;
    uint16_t GetHeight() const;
    uint16_t GetFirstGroup() const;
    uint16_t GetSecondGroup() const;

    uint8_t m_record[RecordSize] = {};
};

// The static animations of one kind of animation group, by group number:
// the load adds every static of a group, then completes the groups.
class CGameStaticGroupList {
public:
    struct Member {
        uint16_t group;
        int32_t id;
        bool option;
    };

    void AddStatic(CGameStatic* pStatic, uint16_t group, bool option);
    // The completing operations of the two kinds: the members of a group
    // share their luminance ranges, or run their animations in step. Least
    // bodies: the groups are only gathered until the drawing of statics
    // comes.
    void ShareLuminanceRanges() {}
    void LinkSynchronizedGroups() {}

    std::vector<Member> members;
};
