// The window layer's own shared state: the window record behind a HWND and
// what Window.cpp, Messages.cpp and Input.cpp tell each other. Not for the
// code above the platform.
#pragma once

#include "win32/Window.h"

#include <mutex>
#include <string>

namespace backend {
struct Event;
}

// A window. Every field is guarded by platform::WindowLock(); the window
// procedure is always called with the lock released.
struct HWND__ {
    std::string className;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    RECT rect = {0, 0, 0, 0}; // the whole window, desktop coordinates
    LONG userData = 0;
    bool alive = false;
    bool destroying = false;
    bool visible = false;
    bool minimized = false;
    bool shownOnce = false;
    RECT updateRect = {0, 0, 0, 0}; // client coordinates; empty when valid
    bool eraseBackground = false;
    bool paintPending = false; // a WM_PAINT is owed for the update region
};

namespace platform {

// Guards the classes, the windows and focus (Window.cpp).
std::recursive_mutex& WindowLock();
// The live window behind hwnd, or null. Caller holds WindowLock().
HWND__* LiveWindowLocked(HWND hwnd);
bool IsLiveWindow(HWND hwnd);
WNDPROC WindowProcOf(HWND hwnd);
UINT ClassStyleOf(HWND hwnd);
// The window shown through the backend, or null.
HWND BackendOwner();
// The client area in desktop coordinates.
bool ClientOnScreen(HWND hwnd, RECT& client);
// Sets focus, active and foreground window without messages.
void SetAppFocus(HWND hwnd);
// A window (matching filter, null: any) owed a WM_PAINT; clear: the debt
// is paid by this answer.
bool TakePendingPaint(HWND filter, HWND& out, bool clear);
// The backend moved or resized the client area.
void NoteClientMoved(HWND hwnd, int clientX, int clientY);
void NoteClientResized(HWND hwnd, int width, int height);
// Destroys every window and forgets every class (tests).
void ResetWindowsForTests();

// Messages.cpp.
// Drops the queued messages of a destroyed window.
void DropQueuedMessages(HWND hwnd);
// Wakes every GetMessageA/WaitMessage waiting.
void WakeMessageWait();
// Posts WM_ACTIVATEAPP (and WM_ACTIVATE, WM_SETFOCUS or WM_KILLFOCUS) when
// the program's activation changes, or always when force is set.
void ActivateApp(HWND hwnd, bool active, bool force = false);
// The backend's event sink: updates the key and pointer state and posts the
// window messages. Also used by the input injection of tests.
void DeliverBackendEvent(const backend::Event& event);

} // namespace platform
