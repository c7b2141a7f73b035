// Polled keyboard and pointer state: virtual-key codes, GetAsyncKeyState,
// GetKeyState, the cursor position, visibility, clipping and capture.
//
// Key codes are Windows virtual-key codes by US-layout position. The state
// table is fed by the backend's event pump on the main thread and read by the
// frame's tick on the timer thread; one lock guards it.
#pragma once

#include "win32/WinTypes.h"

// ---- Virtual-key codes --------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A: the characters themselves.
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;      // ;:
constexpr int VK_OEM_PLUS = 0xBB;   // =+
constexpr int VK_OEM_COMMA = 0xBC;  // ,<
constexpr int VK_OEM_MINUS = 0xBD;  // -_
constexpr int VK_OEM_PERIOD = 0xBE; // .>
constexpr int VK_OEM_2 = 0xBF;      // /?
constexpr int VK_OEM_3 = 0xC0;      // `~
constexpr int VK_OEM_4 = 0xDB;      // [{
constexpr int VK_OEM_5 = 0xDC;      // \|
constexpr int VK_OEM_6 = 0xDD;      // ]}
constexpr int VK_OEM_7 = 0xDE;      // '"

// MapVirtualKeyA.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

// ---- Keys -----------------------------------------------------------------------
// Bit 15: the key is down now. Bit 0: it was pressed since the last query of
// this key (the query clears it), so a press and release between two queries
// shows once. VK_SHIFT, VK_CONTROL and VK_MENU are down while either side is.
SHORT GetAsyncKeyState(int vk);
// Bit 15: down; bit 0: the key's toggle, flipped on each press (Caps Lock,
// Num Lock and Scroll Lock lights). Num Lock starts on.
SHORT GetKeyState(int vk);
// 256 bytes: bit 7 down, bit 0 toggle, as GetKeyState.
BOOL GetKeyboardState(BYTE* keyState);
UINT MapVirtualKeyA(UINT code, UINT mapType);
// The double-click time in milliseconds: 500.
UINT GetDoubleClickTime();

// ---- Pointer ----------------------------------------------------------------------
// Desktop coordinates, clamped into the ClipCursor rectangle when one is set.
BOOL GetCursorPos(LPPOINT point);
// Moves the pointer; GetCursorPos answers the new position at once.
BOOL SetCursorPos(int x, int y);
// A display counter starting at 0; the pointer shows while it is >= 0.
// Answers the new count.
int ShowCursor(BOOL show);
// Answers the previous cursor. A null cursor hides the pointer.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// A null rectangle frees the pointer.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();

namespace platform {

// What the window layer needs of the input state.

// Records a key or mouse button going down or up (VK_SHIFT, VK_CONTROL and
// VK_MENU stand for their left keys). Answers whether the key was down before.
bool RecordKey(int vk, bool down);
// Records the pointer's desktop position.
void RecordPointer(int x, int y);
// True while the key is down (no side effect on the pressed-since bit).
bool IsKeyDown(int vk);
// The key's scan code (set 1) and whether it is an extended key.
int ScanCodeForKey(int vk, bool* extended);
// The character a key types on the US layout with the current Shift, Caps
// Lock and Ctrl state, or 0 when it types none.
int CharForKey(int vk);
// Restores the initial state (nothing down, Num Lock on, no clip, cursor
// shown, no capture). For tests.
void ResetInputState();

} // namespace platform
