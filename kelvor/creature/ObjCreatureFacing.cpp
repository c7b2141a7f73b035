// The creature's facing and animation sequence: the direction to a point,
// turning, the facing written to the animation, and switching sequences.
#include "creature/ObjCreature.h"
