// Everything of the DirectSound stand-in.
#pragma once

#include "dsound/DSoundTypes.h"
#include "dsound/DirectSound.h"
#include "dsound/Mixer.h"
