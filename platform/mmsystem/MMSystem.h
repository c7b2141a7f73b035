// Everything of the multimedia stand-in.
#pragma once

#include "mmsystem/Timers.h"
#include "mmsystem/Devices.h"
#include "mmsystem/MMIO.h"
