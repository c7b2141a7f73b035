// A container in an area: a chest, a pile on the ground, a body's loot. It
// holds a list of item slots and a flag word with its lock and trap state.
// Runs on the game-tick thread.
//
// Only what the messages use is here yet; the rest of the container (its
// area presence, highlight, trap and lock behaviour) comes with the area
// objects.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

#include "object/CGameAIBase.h"

class CItem;

class CGameContainer : public CGameAIBase {
public:
    CGameContainer() { m_objectType = TYPE_CONTAINER; }
    // Deletes the items it holds.
    ~CGameContainer() override;

    int16_t GetItemCount() const { return static_cast<int16_t>(m_items.GetSize()); }
    // The item in a slot; null for an empty slot or one past the end.
    CItem* GetItem(int16_t slot) const;
    // Puts an item (taken over, null for none) into a slot, growing the list
    // to reach it; the slot's former item is not deleted.
    void SetItem(int16_t slot, CItem* item);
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
    uint16_t m_highlightTicks = 0;
};
