// The creature's button records and quick slots: the quick weapon, spell
// and item buttons, their counts, and the selection of a quick weapon.
#include "creature/ObjCreature.h"
