// Character services of the game state.
#include "game/CVtxGame.h"

int32_t CVtxGame::GetCharacterId(int16_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_partyCount || nIndex >= kCharacterSlotCount)
        return -1;
    return m_partyIds[nIndex];
}
