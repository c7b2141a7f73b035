// sound/: the engine's sound objects, channels, voices, mixer, music control
// and reverb; this header gathers them.
#pragma once

#include "sound/AudioMixer.h"
#include "sound/Reverb.h"
#include "sound/SoundObject.h"
