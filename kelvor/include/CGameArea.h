// An area of the game: its map, objects, sounds and view. So far it holds
// only its screen-fade state, which the interface reads; the rest of the area
// comes with its own subsystem.
#pragma once

#include <atomic>
#include <cstdint>

// Threads: the fade flags are set by script actions and the area's update on
// the game tick and read by the interface on the tick and in the draw step,
// so each is an atomic; no lock guards them.
class CGameArea {
public:
    CGameArea() = default;
    CGameArea(const CGameArea&) = delete;
    CGameArea& operator=(const CGameArea&) = delete;

    // The fade to and from black: fading out, held black after the fade-out,
    // fading back in. While any of them is 1 tooltips and portraits are
    // hidden and the text areas neither update their hover state nor scroll.
    std::atomic<int32_t> fadeOutActive{0};
    std::atomic<int32_t> fadeInActive{0};
    std::atomic<int32_t> fadedToBlack{0};
};
