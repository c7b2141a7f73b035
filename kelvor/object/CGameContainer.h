// A container in an area: a chest, a pile on the ground, a body's loot. It
// holds a list of item slots and a flag word with its lock and trap state.
// Runs on the game-tick thread.
//
// Built from its 192-byte area-file record, its outline and its 20-byte
// item records, and written back by Marshal; the rest of the container (its
// highlight, trap and lock behaviour) comes with the area objects.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/Afx.h"

#include "object/CGameAIBase.h"

class CItem;

namespace areafile {
class CAreaObjectRecord;
}

class CGameContainer : public CGameAIBase {
public:
    static constexpr uint16_t TYPE_PILE = 4;
    static constexpr uint32_t RecordSize = 192;

    CGameContainer() { m_objectType = TYPE_CONTAINER; }
    // Reads the record (a pile with an all-zero box gets the search cell
    // around its position, written into the record first), its outline and
    // its items from the file's vertex and item tables.
    CGameContainer(uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount, const uint8_t* pItems,
                   uint32_t itemCount);
    // A container built from its record, registered, added to the area's
    // back list at its position and its script name entered in the area's
    // name table; null when the registry refuses it.
    static CGameContainer* Create(CGameArea* pArea, uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount,
                                  const uint8_t* pItems, uint32_t itemCount);
    // A new empty ground pile with the rectangle (right and bottom one past)
    // as its box and outline, registered and added to the area's back list
    // at the rectangle's centre; null when the registry refuses it.
    static CGameContainer* CreateGroundPile(CGameArea* pArea, const RECT& rect);
    // The container's record, its outline and its item records.
    void Marshal(areafile::CAreaObjectRecord& out);
    // Deletes the items it holds.
    ~CGameContainer() override;

    int16_t GetItemCount() const { return static_cast<int16_t>(m_items.GetSize()); }
    // The item in a slot; null for an empty slot or one past the end.
    CItem* GetItem(int16_t slot) const;
    // Puts an item (taken over, null for none) into a slot, growing the list
    // to reach it; the slot's former item is not deleted.
    void SetItem(int16_t slot, CItem* item);
    // Hands a copy of the item to the container through a message to
    // itself, so that the change reaches the other machines; the item
    // passed in is taken over and disposed of. Slot 0x7FFF appends; compact
    // 1 drops the empty slots afterwards. Answers TRUE.
    BOOL PlaceItem(CItem* item, uint8_t compact, int16_t slot);
    // Drops the empty slots, keeping the order of the items.
    void CompactItems();
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void SetTrapped(uint16_t trapped) { m_trapped = trapped; }
    void SetTrapDetected(uint16_t trapDetected) { m_trapDetected = trapDetected; }

    // The countdown of the highlight after a trap was found; a change is
    // sent to the other machines unless it came from one.
    void SetHighlightTimer(uint16_t ticks);

    CTypedPtrArray<CPtrArray, CItem*> m_items;   // owned; null for an empty slot
    uint32_t m_flags = 0;            // lock and trap bits
    uint16_t m_trapped = 0;
    uint16_t m_trapDetected = 0;
    uint16_t m_containerType = 0;
    RECT m_box = {0, 0, 0, 0};               // right and bottom one past
    std::vector<POINT> m_outline;
    uint8_t m_record[RecordSize] = {};       // the kept fields of the record
    uint16_t m_highlightTicks = 0;
};
