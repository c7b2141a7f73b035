// The text area and its lines of the interface framework.
#pragma once

#include "DkUI.h"
