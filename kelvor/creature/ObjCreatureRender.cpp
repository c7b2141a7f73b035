// Drawing the creature into the area view: its animation under the area's
// light and tint, its outline and its attached pieces.
#include "creature/ObjCreature.h"
