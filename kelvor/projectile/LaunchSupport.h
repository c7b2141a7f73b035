// The launch of a projectile that flies from its source to a target object:
// where it starts, from what height, and how tall the target's frame is.
// Game-tick thread.
#pragma once

#include <cstdint>

#include "win32/Win32.h"

class CProjectile;

namespace launchsupport {

// The bounding box of a creature's current frame at its height, read under
// an exclusive hold; {0, 0, 64, 64} when the creature cannot be held.
RECT CreatureBox(int32_t id);

struct Launch {
    int32_t height = 0;           // the projectile's launch height from the source
    bool sourceIsCreature = false;
    POINT sourcePoint = {0, 0};   // where the source stands
    POINT start = {0, 0};         // where the flight begins
};

// Reads the source under a short shared hold: the launch height the
// projectile takes from it, its kind and its position. The flight starts at
// the edge of the source's animation, but next to the target (two search-map
// cells) a creature launches from where it stands. False when the source
// cannot be held.
bool ReadLaunch(CProjectile& projectile, int32_t sourceId, POINT targetPoint, Launch& launch);

} // namespace launchsupport
