// The creature's morale: its recovery over time and the breaks that make it
// panic or flee.
#include "creature/ObjCreature.h"
