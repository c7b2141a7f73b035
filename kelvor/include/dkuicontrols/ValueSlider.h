// The value slider of the interface framework.
#pragma once

#include "DkUI.h"
