// The creature's construction and destruction: the creation function every
// creator uses, the constructor's defaults and the creature file's values it
// takes over, the scripts, name and sound set it loads, and the equipment
// record's construction and clearing.
#include "creature/ObjCreature.h"
