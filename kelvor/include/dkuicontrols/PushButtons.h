// Push, toggle, repeat, picture and animated buttons of the interface framework.
#pragma once

#include "DkUI.h"
