// Everything of the DirectDraw stand-in.
#pragma once

#include "win32/WinTypes.h"
#include "ddraw/DDrawTypes.h"
