// The creature file: reading a "CRE V1.2" file into the creature, with
// every table checked against the data first, writing the creature back,
// and the holder of a creature resource.
#include "creature/ObjCreature.h"
