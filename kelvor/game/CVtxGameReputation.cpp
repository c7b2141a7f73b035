// The party's reputation.
#include "game/CVtxGame.h"

// The word holds ten times the shown value; with the clamp 10..200.
void CVtxGame::SetReputation(int16_t nValue, BOOL bClamp)
{
    int32_t nWord = nValue * 10;
    if (bClamp) {
        if (nWord < 10)
            nWord = 10;
        if (nWord > 200)
            nWord = 200;
    }
    m_reputation = static_cast<int16_t>(nWord);
}
