// Animation types. So far only the sprite-mirror flag that the settings set.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the animation types draw one side's facings as mirror images of the
// stored ones; 1 at program start, set from [Program Options] "Sprite Mirror".
// Written on the main thread (settings), read by the animations on any thread.
extern std::atomic<int32_t> g_bSpriteMirror;
