// The multiplayer settings of the game state: which player holds which of the
// six party slots. Only the calls the application's network hooks make exist
// so far. Guarded by the caller (the timer thread owns it in a session).
#pragma once

#include <cstdint>

class CMultiplayerSettings {
public:
    static constexpr int kSlots = 6;

    CMultiplayerSettings();

    // Clears a party slot's state; a slot outside 0 to 5 is ignored.
    void ClearSlotState(int32_t nSlot, int32_t nValue);
    // Forgets a player in the player tables.
    void RemovePlayer(int32_t nPlayerID);

    int32_t m_pnSlotPlayer[kSlots];   // player identifier per slot, -1 when free
    int32_t m_pnSlotState[kSlots];
};
