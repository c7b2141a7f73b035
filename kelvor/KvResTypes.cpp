// The game's resource types have no bodies of their own yet: each class is
// complete in its header.
#include "KvResTypes.h"
