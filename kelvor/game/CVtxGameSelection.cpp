// The game state's selection services.
#include "game/CVtxGame.h"

// The party index 0..5 of an object, or -1 for a creature outside the party.
int16_t CVtxGame::GetCharacterIndex(int32_t nObjectId)
{
    for (int16_t i = 0; i < m_partyCount && i < kCharacterSlotCount; ++i)
        if (m_partyIds[i] == nObjectId)
            return i;
    return -1;
}
