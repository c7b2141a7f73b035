// The creature's known and memorised spells and innate abilities: the lists
// by type and level, memorising and unmemorising, the memorisation limits,
// and the class-derived values of the statistics recomputation.
#include "creature/ObjCreature.h"
