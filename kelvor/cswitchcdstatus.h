// The disc prompt: the picture shown while the resource manager waits for a
// disc. The application owns one, built and destroyed with it; the frame's
// disc-prompt slot forwards its seven arguments to Update. Its drawing (the
// mosaics, fonts and caption) comes with the prompt's own subsystem; this
// object keeps its shown state, its flags and its lock.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

// m_lock is held by every Update for its whole run, so that a draw call on
// the main thread never overlaps a show or hide on the resource manager's
// caller. The re-activation flag is set by the window procedure (main
// thread) and read by a hide: an atomic.
class CSwitchCDStatus {
public:
    CSwitchCDStatus();
    ~CSwitchCDStatus();
    CSwitchCDStatus(const CSwitchCDStatus&) = delete;
    CSwitchCDStatus& operator=(const CSwitchCDStatus&) = delete;

    // Show flag, draw flag, disc number, drive name, two flags (always 0 in
    // this system) and a seventh value that is ignored. A set-up call (draw
    // flag 0) shows (show 1) or hides (show 0) the prompt; a draw call draws
    // it while it is shown and counts the frame.
    void Update(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE bFlag1, BYTE bFlag2,
                int nIgnored);

    CCriticalSection m_lock;
    BOOL m_bShown;                      // shown: resources loaded, caption made
    BOOL m_bDrawn;                      // drawn in the current frame
    std::atomic<LONG> m_bReactivate;    // the program was activated again while shown
    // What the last draw call was given, and how many frames were drawn.
    int32_t m_nDisc;
    CString m_sDrive;
    int32_t m_nDrawCount;
};
