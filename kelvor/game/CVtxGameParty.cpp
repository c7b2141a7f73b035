// The game state's party: its slots and their portraits.
#include "game/CVtxGame.h"

#include "frame/DkAssert.h"

#include <utility>

// Least body until the portraits' drawing is built: nothing is drawn over
// the portrait button.
BYTE CVtxGame::DrawPortraitHighlight(int16_t /*nIndex*/, POINT /*ptScreen*/, BOOL /*bPressed*/, BOOL /*bMarker*/,
                                     BOOL /*bFlag*/)
{
    return 0;
}

// Least body until the party's own code is built: exchanges two party slots
// (both below the party count, else an assertion).
BYTE CVtxGame::SwapPartyPositions(int16_t nPositionA, int16_t nPositionB)
{
    DK_ASSERT(nPositionA >= 0 && nPositionA < m_partyCount && nPositionB >= 0 && nPositionB < m_partyCount);
    std::swap(m_partyIds[nPositionA], m_partyIds[nPositionB]);
    return 1;
}
