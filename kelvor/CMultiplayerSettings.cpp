/*
 * Keeps a player ID and a state value per slot, with -1 marking a slot without a player.
 */
#include "CMultiplayerSettings.h"

CMultiplayerSettings::CMultiplayerSettings()
{
    for (int i = 0; i < kSlots; ++i) {
        m_pnSlotPlayer[i] = -1;
        m_pnSlotState[i] = 0;
    }
}

void CMultiplayerSettings::ClearSlotState(int32_t nSlot, int32_t nValue)
{
    if (nSlot < 0 || nSlot >= kSlots)
        return;
    m_pnSlotState[nSlot] = nValue;
}

void CMultiplayerSettings::RemovePlayer(int32_t nPlayerID)
{
    // No early exit: an ID held in several slots leaves them all.
    for (int i = 0; i < kSlots; ++i)
        if (m_pnSlotPlayer[i] == nPlayerID)
            m_pnSlotPlayer[i] = -1;
}
