/*
 * Sets the multiplayer screen up in video mode 0 and counts chat resets.
 */
#include "VtxScreenMultiPlayer.h"

CVtxScreenMultiPlayer::CVtxScreenMultiPlayer() : m_nChatResets(0)
{
    SelectVideoMode(0);
}

CVtxScreenMultiPlayer::~CVtxScreenMultiPlayer() = default;

void CVtxScreenMultiPlayer::ResetChat()
{
    ++m_nChatResets;
}
