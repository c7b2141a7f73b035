// The loading screen that area loads and moves show while the game thread
// works, and the waits for the main thread's frame that go with it. The game
// thread calls these; the main thread draws the screen whenever a frame is
// marked due, and its draw step clears the due and in-draw flags.
#pragma once

#include "win32/Win32.h"

namespace loadingscreen {

// Sleeps in steps of that length while a frame is due or being drawn; with
// bMusic the music is serviced before each step. A frame that draws nothing
// (no engine running, or one shutting down) is not waited for.
void WaitForFrame(DWORD nSleepMs, BOOL bMusic);
// Marks a frame due and waits until it has been drawn.
void WaitForDrawnFrame(DWORD nSleepMs, BOOL bMusic);
// WaitForFrame, also while no engine is running: for the waits of party
// travel and the connection screens, whose frames may be drawn by a frame
// that is not driving the game (only shutting down ends the wait).
void WaitForFrameWithoutEngine(DWORD nSleepMs, BOOL bMusic);
// Marks a frame due and waits for it as WaitForFrameWithoutEngine does.
void WaitForDrawnFrameWithoutEngine(DWORD nSleepMs, BOOL bMusic);

// Opens the loading screen of that kind and picture (-1: the travel
// number's), with nTotal work to do and none done.
void Open(DWORD nKind, DWORD nPicture, DWORD nTotal);
// Hides the loading screen.
void Close();
// The bar is shown full on one more frame before the screen closes.
void FillAndClose(DWORD nSleepMs, BOOL bMusic);

} // namespace loadingscreen
