// The creature's sound set: choosing and playing the entries of each sound
// kind on the creature's channel.
#include "creature/ObjCreature.h"
