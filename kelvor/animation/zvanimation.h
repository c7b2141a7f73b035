// The character animation type: the animation of a character drawn from its
// parts. The class is declared here.
#pragma once

#include "animation/ObjAnimation.h"
