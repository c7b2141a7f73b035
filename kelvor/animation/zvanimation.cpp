// The character animation type: the animation of a character drawn from its
// parts.
#include "animation/zvanimation.h"
