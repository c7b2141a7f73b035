// The software mixer behind the DirectSound stand-in.
//
// Every playing secondary buffer of every live device is resampled against
// the output rate by linear interpolation between neighbouring frames, its
// volume and pan applied, and summed with saturation into interleaved signed
// 16-bit stereo. The output rate is the primary buffer's format (22050 Hz
// until a primary format is set); whatever depth and channel count the
// primary is given, the output stream stays 16-bit stereo.
//
// A buffer's play cursor advances by (output frames mixed x buffer frequency
// / output rate) whole frames, kept exactly: the fraction is carried in units
// of 1/output rate, so no rounding drift accumulates. A looping buffer wraps;
// a one-shot buffer stops at its end and its play cursor returns to 0, so a
// later Play starts it from the beginning.
//
// While no secondary buffer plays, the output stream is paused and the audio
// thread sleeps; the Play that starts a buffer resumes it before returning.
// The output closes as the process ends, before the mixer itself goes.
#pragma once

#include <cstdint>

namespace platform {

// Mixes the next 'frames' frames into out (2 x frames samples, left first).
// With no DirectSound object alive the output is silence. The audio device's
// callback calls this; tests call it by hand.
void MixFrames(int16_t* out, int frames);

// While held, the audio device's callback writes silence and moves no play
// cursor, so that only MixFrames calls made by hand advance the buffers.
// Tests hold it to stay deterministic while the audio device runs.
void HoldAudioCallback(bool hold);

// The output rate the mixer resamples to, in Hz.
int MixerOutputRate();

} // namespace platform
