// The creature's item queries: finding items by name and by dialogue, the
// weight and count of what it carries, and its quick weapons.
#include "creature/ObjCreature.h"
