// What tests may force on the platform. Each area implements its own hooks;
// nothing here is used by the program itself.
#pragma once

#include "backend/Backend.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IDirectPlay;
struct IDirectPlayLobbyA;

namespace testhooks {

// ---- Clock (win32/Time.cpp) ------------------------------------------------
// Stops the millisecond clock of GetTickCount and timeGetTime at ms; from then
// on it moves only by AdvanceClock. ReleaseClock returns it to real time.
void SetClock(DWORD ms);
void AdvanceClock(DWORD ms);
void ReleaseClock();

// ---- Sleep (win32/Threads.cpp) --------------------------------------------
// While a hook is installed, Sleep on any thread hands it the milliseconds
// asked and returns at once instead of waiting; an empty function restores
// waiting.
void SetSleepHook(std::function<void(DWORD)> hook);

// ---- Timers (mmsystem/Timers.cpp) ----------------------------------------
// Returns once a timeKillEvent(id) made on another thread is waiting for the
// timer's running callback to return (it never returns if none comes).
void WaitUntilTimerKillWaits(UINT id);

// ---- Threads (win32/Threads.cpp) -----------------------------------------
// How many Sleep calls the thread (a real thread handle) has begun: a thread
// that polls in a Sleep loop has reached its wait once this moves.
DWORD SleepsBegun(HANDLE thread);

// ---- File steps (win32/Files.cpp) ------------------------------------------
// Every call of the file layers (win32 files, the MFC file, the run time's
// file calls, private-profile writes) that changes what is on disc is one
// step: a file created or truncated, written or cut; a name renamed,
// exchanged, copied (two steps: the new file made, then its bytes) or
// deleted; a folder made or removed; a mode changed. While a hook is set it
// is called on the calling thread with the step's number, counted from 1
// since the hook was set, just before the step changes anything, so that a
// test can end the process there (_exit) and see what a crash at that step
// leaves. An empty function removes the hook.
void SetFileStepHook(std::function<void(uint64_t step)> hook);
// While set, platform::ExchangeFileNames refuses with ERROR_NOT_SUPPORTED, as
// on a file system that cannot exchange two names.
void RefuseNameExchange(bool refuse);

// ---- Message boxes (win32/MessageBox.cpp) --------------------------------
// The next headless message box answers id (IDOK, IDYES, ...), in order.
void QueueMessageBoxAnswer(int id);
// The boxes shown since the last call: caption and text.
struct ShownBox {
    std::string caption;
    std::string text;
    unsigned style;
};
std::vector<ShownBox> TakeShownBoxes();

// ---- Messages (win32/Messages.cpp) -----------------------------------------
// The number of messages DefWindowProcA has handled so far, on any thread.
uint64_t DefaultProcessingCount();

// ---- Input (win32/Input.cpp) ---------------------------------------------
// As if the user pressed or released a key (Windows virtual-key code) or a
// mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON), or moved the pointer to
// (x, y) in desktop pixels.
void InjectKey(int vk, bool down);
void InjectPointer(int x, int y);
// Sets the desktop depth GetDC(NULL)/GetDeviceCaps answer.
void SetDesktopDepth(int bitsPerPixel);
// Sets the desktop size the platform answers (system metrics, the primary
// surface, the work area); 0, 0 restores the real (or headless default) size.
void SetDesktopSize(int width, int height);

// ---- DirectDraw (ddraw/) -----------------------------------------------
struct DisplayModeSpec {
    int width;
    int height;
    int bitsPerPixel;
};
// Replaces the display modes that EnumDisplayModes offers; an empty list
// restores the default.
void SetDisplayModes(const std::vector<DisplayModeSpec>& modes);
// Every surface answers DDERR_SURFACELOST until restored.
void LoseAllSurfaces();
// The next n surface creations fail with DDERR_OUTOFVIDEOMEMORY.
void FailSurfaceCreation(int n);
// The next n Lock, GetDC, Blt and BltFast calls answer DDERR_SURFACEBUSY; the
// next n Blt, BltFast and Flip calls answer DDERR_WASSTILLDRAWING (busy first).
void ForceSurfaceBusy(int n);
void ForceStillDrawing(int n);
// The last frame presented to the window, 0x00RRGGBB pixels (backend/).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
Frame CapturedFrame();
// While set, called with the frame's size and the area of it that each
// present writes (the part that changed, or the whole frame when the
// backend's buffer did not hold the frame before); a present that finds
// nothing changed calls nothing. An empty function removes the hook.
void SetPresentHook(std::function<void(int width, int height, const backend::FrameRect& area)> hook);

// ---- Audio stream (backend/) -----------------------------------------------
// True while the output stream is paused (backend::PauseAudio).
bool AudioPaused();
// Returns true once the audio thread sleeps in the paused stream; false when
// the stream closes first (at once when none is open).
bool WaitUntilAudioParked();
// Returns true once the audio callback has run once more; false when the
// stream closes or its thread sleeps paused first.
bool WaitForAudioCallback();

// ---- DirectSound (dsound/) -----------------------------------------------
// Every sound buffer is lost: it stops, reports DSBSTATUS_BUFFERLOST and
// answers DSERR_BUFFERLOST to Lock and Play until restored.
void LoseSoundBuffers();

// ---- Processor (win32/CpuId.cpp) -----------------------------------------
// Hides (or shows again) the MMX bit of CPUID leaf 1.
void HideMmx(bool hide);

// ---- DirectPlay (dplay/DPlay.cpp) ----------------------------------------
// A source of session and lobby objects. While one is plugged in,
// DirectPlayCreate and DirectPlayLobbyCreateA hand out what it creates (the
// caller owns one reference); without one they fail as in the program.
class DirectPlayFactory {
public:
    virtual ~DirectPlayFactory() = default;
    virtual HRESULT CreateSession(IDirectPlay** object) = 0;
    virtual HRESULT CreateLobby(IDirectPlayLobbyA** object) = 0;
};
// Null unplugs the factory. The factory must outlive its plugging.
void SetDirectPlayFactory(DirectPlayFactory* factory);

} // namespace testhooks
