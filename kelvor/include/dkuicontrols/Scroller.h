// The scroll bar and its arrow buttons of the interface framework.
#pragma once

#include "DkUI.h"
