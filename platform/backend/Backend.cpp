// Placeholder until the SDL backend lands: headless, does nothing.
#include "backend/Backend.h"

namespace backend {

bool Start() { return true; }
void Stop() {}
bool IsHeadless() { return true; }
DesktopInfo GetDesktop() { return {1280, 800, 32}; }
bool OpenWindow(const char*, int, int, int, int, bool) { return true; }
void CloseWindow() {}
bool IsWindowOpen() { return false; }
void SetWindowTitle(const char*) {}
void MoveWindow(int, int, int, int) {}
void SetFullScreen(bool) {}
void ShowWindow(bool) {}
void PresentFrame(const uint32_t*, int, int, int) {}
void SetEventSink(EventSink) {}
void PumpEvents() {}
bool WaitForEvent(int) { return false; }
void WakeEventWait() {}
void GetPointer(int& x, int& y) { x = y = 0; }
void WarpPointer(int, int) {}
void ShowPointer(bool) {}
void ConfinePointer(bool, int, int, int, int) {}
bool SetClipboardText(const char*) { return false; }
const char* GetClipboardText() { return ""; }
int ShowMessageBox(const char*, const char*, unsigned) { return 1; }
bool OpenAudio(int, int, AudioMixFn, void*) { return true; }
void CloseAudio() {}
void LockAudio() {}
void UnlockAudio() {}

} // namespace backend
