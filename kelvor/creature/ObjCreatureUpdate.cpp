// The creature's per-tick update: turning towards the desired direction and
// the scripted orbit or straight move.
#include "creature/ObjCreature.h"

// Least body: stands for the turning step; the facing is left as it is.
void CGameSprite::UpdateTurn() {}

// Least body: stands for the orbit or straight move step; the creature stays
// where it is.
void CGameSprite::StepOrbitMove() {}
