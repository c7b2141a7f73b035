// Sound objects, channels, voices, reverb and the mixer of the engine.
#pragma once

#include "sound/AudioMixer.h"
#include "sound/Reverb.h"
#include "sound/SoundObject.h"
