// Whether a cell image has played its sequence, as the spell visuals that
// play once or in phases ask before they end.
#pragma once

#include "video/DkVidImage.h"

namespace cellplayback {

// The cell shows the last frame of its sequence or has been stepped past it
// (a one-frame sequence is past its end after one step, and only a draw
// would bring the frame back, so an undrawn visual would otherwise never see
// its last frame). A sequence with no frames (a cell that cannot be read, or
// a sequence it does not have) has nothing left to play: otherwise a visual
// played once would stay for ever, and with it its creature's state and the
// refusal to save the game.
inline bool AtLastFrame(CCellImage& cell)
{
    if (cell.IsLastFrame(FALSE))
        return true;
    const int nCount = cell.GetSequenceLength(cell.GetSequence());
    return nCount <= 0 || cell.GetFrame() >= nCount - 1;
}

} // namespace cellplayback
