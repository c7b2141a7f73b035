// The one interface between the platform stand-ins and the operating system's
// window, input, audio and message-box services. Only backend/*.cpp includes
// SDL; the Win32, DirectDraw and DirectSound stand-ins are written on top of
// this interface, so a second backend replaces this folder alone.
//
// With no display (no DISPLAY/WAYLAND_DISPLAY) or with CI set, SDL runs on its
// dummy video and audio drivers: windows exist only as state, frames are kept
// for tests to capture, audio is pulled by tests through the mixer.
#pragma once

#include <cstdint>

namespace backend {

// Starts the backend once; later calls answer the first result.
bool Start();
// Closes the window and audio and shuts SDL down.
void Stop();
// True when running on the dummy drivers.
bool IsHeadless();

// ---- Desktop -------------------------------------------------------------
struct DesktopInfo {
    int width;
    int height;
    int bitsPerPixel; // 16, 24 or 32 (tests may set another value)
};
DesktopInfo GetDesktop();

// ---- Window --------------------------------------------------------------
// The one window. Coordinates are desktop pixels of the client area.
bool OpenWindow(const char* title, int x, int y, int width, int height, bool fullScreen);
void CloseWindow();
bool IsWindowOpen();
void SetWindowTitle(const char* title);
void MoveWindow(int x, int y, int width, int height);
void SetFullScreen(bool fullScreen);
void ShowWindow(bool show);
void MinimizeWindow(bool minimize);

// ---- Frames --------------------------------------------------------------
// A rectangle of frame pixels: left, top, width, height.
struct FrameRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Shows one frame: width x height pixels, 0x00RRGGBB each, rows pitchBytes
// apart. The backend scales it to the window. Headless, the last frame is kept
// (see TestHooks.h: CapturedFrame).
void PresentFrame(const uint32_t* pixels, int width, int height, int pitchBytes);
// The same, with the frame written straight into the backend's own buffer
// (the window's surface, the renderer's texture, or the kept frame when
// headless), which saves a copy of every frame. changed is the part of the
// frame that may differ from the frame presented before (null: all of it);
// nothing is presented when it is empty and the window still shows the frame
// before. fill writes the pixels of area, the part the backend asks for: the
// changed part, or the whole frame when its buffer does not hold the frame
// before (the first frame, a new size, a window that had to be drawn again).
// pixels is where area's top-left pixel goes, rows pitchPixels apart; fill
// calls nothing of the backend. False when nothing could be shown.
using FrameFill = void (*)(uint32_t* pixels, int pitchPixels, const FrameRect& area, void* user);
bool PresentFrameWith(int width, int height, const FrameRect* changed, FrameFill fill, void* user);
// Changes whenever the window's content was replaced by a frame or has to be
// drawn again (a window event: exposed, resized, shown...). A caller that
// presented at one value and finds it unchanged knows the window still shows
// its frame, and may leave out presenting the same pixels again.
uint64_t ShownFrameSerial();

// ---- Events --------------------------------------------------------------
// What the event pump reports to the window layer. Keys are Windows
// virtual-key codes by US-layout position; positions are client pixels.
struct Event {
    enum Kind {
        None,
        Quit,          // the system asks the program to end
        Close,         // the window's close button
        KeyDown,
        KeyUp,
        MouseMove,
        MouseDown,     // button: 0 left, 1 right, 2 middle
        MouseUp,
        MouseWheel,    // y: notches, positive away from the user
        FocusGained,
        FocusLost,
        Shown,
        Hidden,
        Moved,         // x, y: new client origin on the desktop
        Resized,       // x, y: new client size
        Exposed,
        TextInput,     // text: UTF-8 characters typed
    };
    Kind kind = None;
    int vk = 0;
    // Keys: the set-1 scan code, | 0x100 for an extended key (0: not known,
    // the window layer derives it from vk), and for Shift, Ctrl and Alt the
    // side's own code (VK_LSHIFT 0xA0 ... VK_RMENU 0xA5; 0 when unknown).
    int scan = 0;
    int sideVk = 0;
    bool repeat = false;
    int x = 0;
    int y = 0;
    int button = 0;
    char text[32] = {};
};
using EventSink = void (*)(const Event& event);
// Where PumpEvents delivers events (set by the window layer).
void SetEventSink(EventSink sink);
// Moves every waiting system event to the sink. Main thread only.
void PumpEvents();
// Waits up to ms milliseconds for a system event (0: just looks). Main thread.
bool WaitForEvent(int ms);
// Wakes a WaitForEvent from any thread.
void WakeEventWait();
// The Windows virtual-key code of an SDL scancode (a USB usage number) by its
// US-layout position; keypad keys answer the navigation keys when numLock is
// false. Fills *scan (when given) as Event::scan. Answers 0 for keys the
// code does not know.
int MapScancode(int sdlScancode, bool numLock, int* scan);

// Pointer on the desktop.
void GetPointer(int& x, int& y);
void WarpPointer(int x, int y);
void ShowPointer(bool show);
void ConfinePointer(bool confine, int left, int top, int right, int bottom);

// Clipboard text.
bool SetClipboardText(const char* text);
// Answers the clipboard's text (empty when none); the caller owns nothing.
const char* GetClipboardText();

// ---- Message boxes -------------------------------------------------------
// Buttons as the Win32 styles give them; answers the button pressed, as the
// Win32 IDOK, IDCANCEL, IDYES, IDNO values. Headless, the text and title go
// to standard error and the answer is the one a test queued, else the default.
int ShowMessageBox(const char* text, const char* caption, unsigned style);

// ---- Audio ---------------------------------------------------------------
// The mixer fills 'frames' frames of interleaved signed 16-bit samples.
using AudioMixFn = void (*)(int16_t* out, int frames, void* user);
// Opens the output stream; the callback runs on the audio thread. Headless,
// the dummy driver runs it too, at its own pace; tests call the mixer directly.
bool OpenAudio(int frequency, int channels, AudioMixFn mix, void* user);
void CloseAudio();
// Pauses or resumes the output stream; any thread may call it, the audio
// callback too. While paused the callback is not called and the audio thread
// sleeps, waking no more; a resume lets the next callback run at once. The
// stream opens unpaused.
void PauseAudio(bool pause);
// Keeps the audio callback out while held.
void LockAudio();
void UnlockAudio();

} // namespace backend
