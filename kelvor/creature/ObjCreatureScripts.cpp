// The creature's scripts and selectors: the script levels, the object
// selectors and their general kind, and the spells its class learns or
// loses.
#include "creature/ObjCreature.h"
