// The game state's party members and characters.
#include "game/CVtxGame.h"

// The object id of a party member; -1 at or past the party count.
int32_t CVtxGame::GetCharacterId(int16_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_partyCount || nIndex >= kCharacterSlotCount)
        return -1;
    return m_partyIds[nIndex];
}
