// The game state's pass-through queries: answers other subsystems ask the
// game state for and that it forwards to the objects it holds.
#include "game/CVtxGame.h"

#include "frame/Dravek.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVideo.h"

#include <algorithm>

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

// The frame rate the current screen's display mode last measured (frames
// drawn in the last full second, kept only while its frame-rate display is
// on), capped at 255; 0 while there is no screen or mode to ask. The search
// requests shrink their first node budgets while it is below 9.
BYTE CVtxGame::GetPathSearchScale()
{
    if (g_pDravek == nullptr)
        return 0;
    CEngineScreen* pScreen = g_pDravek->GetCurrentScreen();
    if (pScreen == nullptr || pScreen->m_videoMode == nullptr)
        return 0;
    return static_cast<BYTE>(std::min<DWORD>(pScreen->m_videoMode->m_frameRate, 255));
}
