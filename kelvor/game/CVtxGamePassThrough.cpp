// The game state's pass-through queries: answers other subsystems ask the
// game state for and that it forwards to the objects it holds.
#include "game/CVtxGame.h"

#include "frame/Dravek.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVideo.h"

// Whether sounds on the channel take reverb (the SNDCHANN flag).
int32_t CVtxGame::GetSoundChannelValue(int32_t nChannel)
{
    return m_ruleTables.GetChannelReverbFlag(nChannel);
}

// The channel's reverb mix under the preset.
float CVtxGame::GetSoundChannelReverb(int32_t nChannel, int32_t nReverbKind)
{
    return m_ruleTables.GetChannelReverbMix(nChannel, nReverbKind);
}

// The path-search setting of the current screen's display mode; full
// budgets (9) while there is no screen or mode to ask.
BYTE CVtxGame::GetPathSearchScale()
{
    if (g_pDravek == nullptr)
        return 9;
    CEngineScreen* pScreen = g_pDravek->GetCurrentScreen();
    if (pScreen == nullptr || pScreen->m_videoMode == nullptr)
        return 9;
    return pScreen->m_videoMode->m_pathSearchScale;
}
