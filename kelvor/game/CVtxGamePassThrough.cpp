// The game state's pass-through queries: answers other subsystems ask the
// game state for and that it forwards to the objects it holds.
#include "game/CVtxGame.h"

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
