// The streaming sound library: long sounds through a DirectSound buffer that
// is smaller than the sound.
//
// The buffer is a ring of equal segments; each service refills the segments
// the play cursor has left behind with the next bytes of the source. Sources
// are read through a table of file functions per stream (a plain file, the
// compressed-audio stream reader of AudioFile.h, or a generated source such as
// the music manager's reader). Each stream has a volume on a logarithmic curve
// under a master volume, timed fades driven by a periodic 40 ms multimedia
// timer, pause and resume, a position map (which song and section was written
// to each byte of the ring) and an event function.
//
// Every function that can fail stores its result as the last error and returns
// it; 0 is success (the codes and their texts: SndGetErrorText).
//
// Threads: streams are serviced on the engine tick (and on the main thread
// during long operations); fades run on the multimedia timer thread. One
// recursive lock (SndLock/SndUnlock) serialises every entry point of the
// library, the fade tick and, taken by the music manager, its entry points.
#pragma once

#include "dsound/DSound.h"
#include "win32/WinTypes.h"

#include <cstddef>

class CStreamPositionMap;

// One stream; opaque to callers.
struct SndStream;

// ---- Result codes ------------------------------------------------------------
constexpr int SND_OK = 0;
constexpr int SND_ERR_DETECTION = 8;       // the library's own device cannot be created
constexpr int SND_ERR_NOT_INIT = 21;
constexpr int SND_ERR_NO_SOUND = 22;       // no stream, or a stream without a buffer
constexpr int SND_ERR_NOT_SUPPORTED = 23;
constexpr int SND_ERR_FILE_NOT_FOUND = 25;
constexpr int SND_ERR_NOT_PLAYING = 27;
constexpr int SND_ERR_ALREADY_PAUSED = 28;
constexpr int SND_ERR_NOT_PAUSED = 29;
constexpr int SND_ERR_NO_MEMORY = 31;
constexpr int SND_ERR_UNKNOWN = 32;        // any DirectSound or timer failure

// ---- Stream modes --------------------------------------------------------------
constexpr int SND_MODE_STATIC = 0x01;      // the whole source is loaded and the file closed
constexpr int SND_MODE_STREAM = 0x02;      // refilled segment by segment
constexpr int SND_MODE_AUTODESTROY = 0x04; // destroyed when it finishes
constexpr int SND_MODE_LOOP = 0x10;        // loops for ever
constexpr int SND_MODE_UNTIL_EXHAUSTED = 0x20; // ends only when the source is exhausted

// ---- Sound flags ---------------------------------------------------------------
constexpr int SND_FLAG_POSMAP = 0x02;      // keeps a position map (always set)
constexpr int SND_FLAG_PAN = 0x04;
constexpr int SND_FLAG_16BIT = 0x08;
constexpr int SND_FLAG_LOOPING = 0x20;     // the buffer plays looping
constexpr int SND_FLAG_FREQUENCY = 0x40;
constexpr int SND_FLAG_END = 0x80;         // end reached
constexpr int SND_FLAG_ONCE = 0x100;       // the source plays once
constexpr int SND_FLAG_EXHAUSTED = 0x200;  // the source is exhausted: silence is written

// ---- State bits ------------------------------------------------------------------
constexpr int SND_STATE_FINISHED = 1;
constexpr int SND_STATE_PLAYING = 2;
constexpr int SND_STATE_FADING = 4;
constexpr int SND_STATE_PAUSED = 8;

// ---- Event codes passed to a stream's event function ------------------------------
constexpr int SND_EVENT_FINISHED = 1;      // finished or being destroyed
constexpr int SND_EVENT_LOOPED = 1024;
constexpr int SND_EVENT_FADE_DONE = 0x4000;
constexpr int SND_EVENT_RAN_DRY = 0x8000;

// ---- Open flags of the file functions ------------------------------------------
constexpr int SND_OPEN_WRITE = 0x0001;
constexpr int SND_OPEN_READWRITE = 0x0002;
constexpr int SND_OPEN_TEXT = 0x4000;
constexpr int SND_OPEN_BINARY = 0x8000;

// The fade timer's period and the volume range.
constexpr int SND_FADE_TICK_MS = 40;
constexpr int SND_MAX_VOLUME = 32767;

// ---- Callbacks -------------------------------------------------------------------
// File functions. Handles are ints, -1 for a failed open. A read that returns
// more bytes than it was asked for delivered filler (silence) only.
using SndOpenFunction = int (*)(const char* name, int flags);
using SndCloseFunction = int (*)(int handle);
using SndReadFunction = int (*)(int handle, void* buffer, int bytes);
using SndWriteFunction = int (*)(int handle, const void* buffer, int bytes);
using SndSeekFunction = int (*)(int handle, int offset, int origin);
using SndTellFunction = int (*)(int handle);
using SndSizeFunction = int (*)(int handle);
// Maps a name before it is opened; answers the mapped name (which may be the
// name itself or text of the mapper's own that lives until its next call).
using SndPathMapper = const char* (*)(const char* name);

struct SndFileFunctions {
    SndOpenFunction open;
    SndCloseFunction close;
    SndReadFunction read;
    SndWriteFunction write;
    SndSeekFunction seek;
    SndTellFunction tell;
    SndSizeFunction size;
    SndPathMapper mapPath;
};

// The stream's event function: (user value, event code).
using SndEventFunction = void (*)(void* user, int code);
// Called when a stream is destroyed, with the hook's own user value.
using SndCloseHook = void (*)(SndStream* stream, void* user);
// Receives the texts formatted by SndMessage.
using SndMessageHook = void (*)(const char* text);
using SndAllocFunction = void* (*)(size_t bytes);
using SndReallocFunction = void* (*)(void* block, size_t bytes);
using SndFreeFunction = void (*)(void* block);

// ---- The library's lock ----------------------------------------------------------
// Recursive; every Snd* entry point and the fade tick take it, and the music
// manager takes it in its entry points.
void SndLock();
void SndUnlock();
class SndLockGuard {
public:
    SndLockGuard() { SndLock(); }
    ~SndLockGuard() { SndUnlock(); }
    SndLockGuard(const SndLockGuard&) = delete;
    SndLockGuard& operator=(const SndLockGuard&) = delete;
};

// ---- Library ---------------------------------------------------------------------
int SndInit(HWND window, LPDIRECTSOUND directSound, int segmentCount, int segmentSize, int rate);
int SndShutdown();
int SndSetMasterVolume(int volume);
int SndServiceAll();
bool SndIsAnyFadeRunning();
int SndSetFileFunctions(SndOpenFunction open, SndCloseFunction close, SndReadFunction read,
                        SndWriteFunction write, SndSeekFunction seek, SndTellFunction tell,
                        SndSizeFunction size);
void SndSetMessageHook(SndMessageHook hook);
// The text of a result code; -1 asks for the last error; any code outside
// 0..32 gives the text of 32.
const char* SndGetErrorText(int code);
int SndGetLastError();

// ---- Streams ---------------------------------------------------------------------
SndStream* SndStreamCreate(int mode, int soundFlags);
int SndStreamSetBuffer(SndStream* stream, int count, int size);
int SndStreamSetFormat(SndStream* stream, int mode);
int SndStreamSetFileFunctions(SndStream* stream, SndOpenFunction open, SndCloseFunction close,
                              SndReadFunction read, SndWriteFunction write, SndSeekFunction seek,
                              SndTellFunction tell, SndSizeFunction size);
int SndStreamSetEventFunction(SndStream* stream, SndEventFunction function, void* user);
int SndStreamOpen(SndStream* stream, const char* name);
int SndStreamLoad(SndStream* stream);
int SndStreamPlay(SndStream* stream, int position);
int SndStreamStop(SndStream* stream);
int SndStreamPause(SndStream* stream);
int SndStreamResume(SndStream* stream);
int SndStreamRewind(SndStream* stream);
int SndStreamSetPosition(SndStream* stream, int position);
int SndStreamDestroy(SndStream* stream);
int SndStreamService(SndStream* stream);
int SndStreamSetVolume(SndStream* stream, int volume);
int SndStreamGetVolume(SndStream* stream);
int SndStreamFade(SndStream* stream, int ms, int target);
int SndStreamFadeAndPause(SndStream* stream, int ms, int target);
int SndStreamFadeAndStop(SndStream* stream, int ms, int target);
int SndStreamGetPlayCursor(SndStream* stream);
bool SndStreamIsPlaying(SndStream* stream);
bool SndStreamIsFinished(SndStream* stream);
bool SndStreamIsPaused(SndStream* stream);
// The stream's position map (null without a stream); the music manager reads
// it at the play cursor under the library's lock.
CStreamPositionMap* SndStreamGetPositionMap(SndStream* stream);

// ---- Facilities the game does not call ------------------------------------------
int SndSetMemoryFunctions(SndAllocFunction alloc, SndReallocFunction realloc, SndFreeFunction free);
int SndGetFileFunctions(SndFileFunctions* functions);
int SndSetPathMapper(SndPathMapper mapper);
int SndGetPlayingCount();
bool SndStreamIsFading(SndStream* stream);
bool SndStreamTestFlags(SndStream* stream, int flags);
bool SndStreamTestMode(SndStream* stream, int mode);
int SndStreamGetSeconds(SndStream* stream);
int SndStreamSetUserValue(SndStream* stream, void* user);
void* SndStreamGetUserValue(SndStream* stream);
int SndStreamSetLoopCount(SndStream* stream, int count);
int SndStreamSetLoop(SndStream* stream, int count, int start, int length);
int SndStreamSetPan(SndStream* stream, int pan);
int SndStreamSetBufferBytes(SndStream* stream, int bytes);
int SndStreamGetPosition(SndStream* stream);
int SndStreamSetRefillThreshold(SndStream* stream, int threshold);
int SndStreamSetCloseHook(SndStream* stream, SndCloseHook hook, void* user);
int SndPauseAll();
int SndResumeAll();
int SndFadeAllAndPause(int ms);
int SndDestroyAllStreams();
void SndMessage(const char* format, ...);

// ---- For tests -----------------------------------------------------------------
// With manual fades on, a fade starts no multimedia timer: the library only
// notes the timer as running, and the caller runs each 40 ms period with
// SndRunFadeTick. Set it before the first fade.
void SndSetManualFadeTimer(bool manual);
// One period of the fade timer (what the timer's callback runs).
void SndRunFadeTick();
// Whether the fade timer runs (or, with manual fades, is noted as running).
bool SndIsFadeTimerRunning();
// The attenuation the stream's buffer has, in hundredths of a decibel (0 for
// a stream without a buffer).
int SndStreamGetAttenuation(SndStream* stream);
