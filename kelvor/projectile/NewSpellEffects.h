// The screen-wide spell effects: a tint laid over the whole view that fades
// in, holds and fades out again. Runs on the game tick.
//
// Only what the cut-scene message uses is here yet; the tint's drawing and
// timing come with the spell visuals.
#pragma once

#include <cstdint>

class CGameScreenTint {
public:
    // Turns a tint that is fading in or holding into one that fades out.
    // Least body: marks the tint as reversed.
    void Reverse();

    int32_t m_reversed = 0;   // 1 once Reverse ran
    // The release flag: while 0 the tint holds as long as its owner casts;
    // a script cast that has released its spell sets it to 1.
    int32_t keepUntilEnd = 0;
};
