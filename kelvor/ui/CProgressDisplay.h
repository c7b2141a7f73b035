// The progress display: while a game loads or saves, or an area loads, it
// takes over the screen with a background picture chosen at random for the
// kind of work and a progress bar with a moving end cap and a skull that
// lights up when the work is nearly done. The application owns the one
// object; its progress slot forwards every call to Update.
//
// Threads: Update runs on whichever thread does the loading or saving and
// holds m_lock for the whole call; it draws on the back buffer and presents
// the frame itself.
#pragma once

#include "frame/DkAssert.h"
#include "resource/DkDataTypes.h"
#include "video/DkVidFont.h"
#include "video/DkVidMosaic.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CProgressDisplay {
public:
    // Screen positions of the bar on the 1280 x 800 screen.
    static constexpr int32_t kBarLeft = 476;      // bar end of an empty bar
    static constexpr int32_t kBarTravel = 289;    // bar end of a full bar: 765
    static constexpr int32_t kCapOffset = 3;      // the cap stands 3 pixels left of the bar end
    static constexpr POINT kBarBackAt = {413, 536};
    static constexpr POINT kSkullAt = {765, 528};
    static constexpr POINT kBarFrontAt = {431, 575};
    static constexpr int32_t kBarFrontHeight = 26;
    static constexpr int32_t kCapY = 585;
    // Milliseconds after which the background is drawn again in full.
    static constexpr DWORD kFullRedrawInterval = 3000;

    CProgressDisplay();
    ~CProgressDisplay();
    CProgressDisplay(const CProgressDisplay&) = delete;
    CProgressDisplay& operator=(const CProgressDisplay&) = delete;

    // The next update draws the full background again (once per back buffer).
    void Reset() { m_nBackgroundDraws = 0; }

    // One call of the application's progress slot: start 1 with progress and
    // total 0 starts the display, start 0 with both 0 stops it, anything else
    // is a progress call. bHideSkull leaves the skull out; bBarOff 1 redraws
    // the background alone.
    void Update(BYTE bStart, DWORD nKind, DWORD nProgress, DWORD nTotal, BYTE bKindByte, DWORD nValue,
                BYTE bHideSkull, DWORD nUnused1, BYTE bBarOff, BYTE bUnused2, DWORD nUnused3);

    // x of the bar end for a progress and total (476 with a total of 0).
    static int32_t GetBarEnd(DWORD nProgress, DWORD nTotal);
    // Whether the skull is lit: progress / total at least 0.99.
    static BOOL IsSkullLit(DWORD nProgress, DWORD nTotal);
    // The background picture's name for a kind of work and a random number n
    // (1 to 10, or 1 to 20 for the "GUILS" pictures).
    static CResourceName GetBackgroundName(DWORD nKind, int32_t n);

    // ---- Members, in order ------------------------------------------------------
    int32_t m_nBackgroundDraws;     // full background draws since the last reset (0 to 2)
    std::atomic<int32_t> m_bActive; // between a start and a stop
    // Recorded at the start and cleared at the stop; nothing reads them.
    BYTE m_bKindByte;
    DWORD m_nKind;
    DWORD m_nValue;
    DWORD m_nLastFullDraw;          // tick count of the last forced background redraw
    CMosaicImage m_background;
    CCellFont m_font;               // "EXOFONT": demanded with the display, never drawn with
    CMosaicImage m_skullOff;
    CMosaicImage m_skullOn;
    CMosaicImage m_barBack;
    CMosaicImage m_barFront;
    CMosaicImage m_barCap;
    CCriticalSection m_lock;
    // Set by the application; at the stop, the current screen activates
    // itself again.
    std::atomic<int32_t> m_bReactivate;
    // The bar end of the last drawn bar (-1 before any); for checks.
    int32_t m_nLastBarEnd;

private:
    void Start(DWORD nKind, BYTE bKindByte, DWORD nValue);
    void Stop();
    void DrawProgress(DWORD nProgress, DWORD nTotal, BYTE bHideSkull, BYTE bBarOff);
    void DrawBar(DWORD nProgress, DWORD nTotal, BYTE bHideSkull, int32_t nBarEnd);
    // The seven images' resources, demanded for the display's duration.
    void DemandImages();
    void ReleaseImages();
};
