// Party travel between areas in a network game (CVtxGame::MovePartyToArea
// and CVtxGame::MovePartyThroughObjects) and the geometry it shares.
#pragma once

#include "game/CVtxGame.h"

namespace partytravel {

// The formation heading, in degrees, for a party entering through an
// entrance with that facing (0..15): the party looks into the area.
int16_t GetFormationAngle(int16_t nFacing);

} // namespace partytravel
