// The disc prompt: the picture shown while the resource manager waits for a
// disc ("GUIID" over the whole screen, the small picture "GUIIDP", two
// centred lines naming the disc and the drive, and a caption). The
// application owns one, built and destroyed with it; the frame's disc-prompt
// slot forwards its seven arguments to Update. The resource manager calls it
// once to show the prompt and once to hide it; while its prompt-showing flag
// is set, the draw step calls it in draw mode every frame instead of drawing
// the current screen. The prompt takes no input.
#pragma once

#include "video/DkVidFont.h"
#include "video/DkVidMosaic.h"

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CDisplayMode;
class CUIControlCaption;
class CUILayoutPanel;

// Threads: show and hide run on the thread whose resource demand needed the
// disc, draw calls on the main thread in the draw step. m_lock is held by
// every Update for its whole run and guards every member but the
// re-activation flag, which the window procedure (main thread) sets without
// the lock: an atomic.
class CSwitchCDStatus {
public:
    // Talk-table strings of the prompt.
    static constexpr DWORD kStrRefDiscLine = 31483;    // "%s %01d" with the disc number
    static constexpr DWORD kStrRefDriveLine = 31569;   // "%s %s" with the drive name
    static constexpr DWORD kStrRefCaption = 49152;
    // Where the picture and the two lines go.
    static constexpr int kPictureX = 65;
    static constexpr int kPictureY = 345;
    static constexpr int kDiscLineY = 370;
    static constexpr int kDriveLineY = 388;
    // The caption's panel and control.
    static constexpr int kCaptionX = 400;
    static constexpr int kCaptionY = 390;
    static constexpr int kCaptionWidth = 482;
    static constexpr int kCaptionHeight = 15;
    static constexpr uint32_t kCaptionFlags = 0x145;
    // The fonts' colours: first (gradient index 255) and second.
    static constexpr COLORREF kFirstColor = 0x00E6E6E6;   // RGB(230, 230, 230)
    static constexpr COLORREF kSecondColor = 0x001E1E1E;  // RGB(30, 30, 30)

    CSwitchCDStatus();
    // Deletes the caption and panel when present, then the renderers and
    // fonts hand their resources back.
    ~CSwitchCDStatus();
    CSwitchCDStatus(const CSwitchCDStatus&) = delete;
    CSwitchCDStatus& operator=(const CSwitchCDStatus&) = delete;

    // Show flag, draw flag, disc number, drive name, two flags (always 0 in
    // this system) and a seventh value that is ignored. A set-up call (draw
    // flag 0) shows (show 1) or hides (show 0) the prompt; a draw call draws
    // and presents it while it is shown, the resource manager's
    // prompt-showing flag is set and the program is active.
    void Update(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE bFlag1, BYTE bFlag2,
                int nIgnored);

    // Draws the caption's text into locked surface memory (pitch in bytes),
    // laid out as the caption control does inside the caption's rectangle
    // clipped to rClip. Nothing without a caption or a caption font.
    void DrawCaption(void* pSurface, LONG nPitch, const RECT& rClip);

    // ---- Members, in order ----------------------------------------------------
    BOOL m_bShown;                      // shown: resources loaded, caption made
    BOOL m_bDrawn;                      // drawn in the current frame
    CMosaicImage m_cBackground;         // "GUIID", over the whole screen
    CMosaicImage m_cUnusedMosaic;       // never given a resource
    CMosaicImage m_cPicture;            // "GUIIDP"
    CCellFont m_cMessageFont;           // "FONTDLG", the two lines
    CCellFont m_cCaptionFont;           // "FONTDLG", the caption
    std::atomic<LONG> m_bReactivate;    // the program was activated again while shown
    CCriticalSection m_lock;
    CUILayoutPanel* m_pPanel;           // owned; null while hidden
    CUIControlCaption* m_pCaption;      // owned (not the panel's); null while hidden

    // Which of the four resources the show demanded successfully: only those
    // are drawn with the demand held and released by the hide.
    BOOL m_bBackgroundDemanded;
    BOOL m_bPictureDemanded;
    BOOL m_bMessageFontDemanded;
    BOOL m_bCaptionFontDemanded;
    // Frames drawn while shown, and the disc number and drive name of the
    // last one (for checks).
    int32_t m_nDrawCount;
    int32_t m_nDisc;
    CString m_sDrive;

private:
    void Show(CDisplayMode* pMode);
    void Hide(CDisplayMode* pMode);
    void Draw(CDisplayMode* pMode, int nDisc, const CString& sDrive);
    void Present(CDisplayMode* pMode);
    void DeleteCaption();
    // One line of the message font, centred on the screen at baseline y.
    void DrawCentredLine(const CString& sText, void* pSurface, LONG nPitch, int y, const RECT& rClip);
    // The talk table's text of a string reference (empty without one).
    static CString FetchText(DWORD strRef);
};
