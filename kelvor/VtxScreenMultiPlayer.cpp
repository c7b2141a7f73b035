#include "VtxScreenMultiPlayer.h"

CVtxScreenMultiPlayer::CVtxScreenMultiPlayer()
{
    SelectVideoMode(0);
}

CVtxScreenMultiPlayer::~CVtxScreenMultiPlayer() = default;
