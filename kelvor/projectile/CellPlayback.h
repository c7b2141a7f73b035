// Whether a cell image has played its sequence, as the spell visuals and
// projectiles that play once or in phases ask before they end.
#pragma once

#include "video/DkVidImage.h"

namespace cellplayback {

// What a sequence with no frames (a cell that cannot be read, or a sequence
// it does not have) counts as.
enum class EmptySequence { Played, NotPlayed };

// The cell shows the last frame of its sequence or has been stepped past it
// (the frame index does not wrap: a one-frame sequence is past its end after
// one step, and only a draw would bring the frame back, so an undrawn cell
// would otherwise never see its last frame). A sequence with no frames
// answers as the caller says.
inline bool PlayedToEnd(CCellImage& cell, EmptySequence empty)
{
    if (cell.IsLastFrame(FALSE))
        return true;
    const int nCount = cell.GetSequenceLength(cell.GetSequence());
    if (nCount <= 0)
        return empty == EmptySequence::Played;
    return cell.GetFrame() >= nCount - 1;
}

// PlayedToEnd, a sequence with no frames having nothing left to play:
// otherwise a visual played once would stay for ever, and with it its
// creature's state and the refusal to save the game.
inline bool AtLastFrame(CCellImage& cell)
{
    return PlayedToEnd(cell, EmptySequence::Played);
}

} // namespace cellplayback
