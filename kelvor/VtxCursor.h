// The mouse cursor of the game. The pointer images and their hand-over to the
// display mode come with the interface framework; for now the cursor keeps
// only its visible flag and the pointer it was asked for.
#pragma once

#include "win32/Win32.h"

#include <cstdint>

class CDisplayMode;

// Owned by the application object; used on the main thread and the timer
// thread without a lock (plain stores of whole 32-bit values).
class CVtxCursor {
public:
    CVtxCursor();
    ~CVtxCursor();
    CVtxCursor(const CVtxCursor&) = delete;
    CVtxCursor& operator=(const CVtxCursor&) = delete;

    // Requests the pointer animations; nothing to load yet.
    void LoadPointers();
    // Selects the pointer for a number; remembers the request only for now.
    void SetCursor(int32_t nPointer, BOOL bFlag, int32_t nFrame = -1);
    // Shows or hides the pointer on a display mode; nothing yet.
    void UpdatePointer(CDisplayMode* pMode);

    BOOL m_bVisible;          // first member: 0 hides the pointer, 1 shows it
    int32_t m_nCurrentPointer;
    BOOL m_bPointersLoaded;
};
