// The text entry field of the interface framework.
#pragma once

#include "DkUI.h"
