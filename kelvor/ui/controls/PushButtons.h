// The push-button family of the interface framework: the push button drawn
// from one frame of a cell animation with an optional text, and its kin the
// toggle, repeat, picture and animated buttons. The scroll bar's arrows and
// most of the game's own buttons derive from these classes.
//
// Push-button control record (32 bytes, little-endian), after the 14-byte
// common part of CUIControl:
//   0x0E 8 bytes cell animation (type 1000), NUL-padded
//   0x16 u16 cycle
//   0x18 u16 normal frame
//   0x1A u16 pressed frame
//   0x1C u16 not read
//   0x1E u16 disabled frame
//
// Threads: input and the per-tick hover update arrive on the timer thread,
// Render on the main thread under the panel manager's lock (m_critSect).
// The redraw countdown that both sides change is atomic; the other fields
// are whole 32-bit (or smaller) values that one side writes.
#pragma once

#include "ui/DkUI.h"
#include "video/DkVidFont.h"
#include "video/DkVidImage.h"
#include "mfc/Afx.h"

#include <atomic>
#include <cstdint>

// A frame of a cell image drawn with its centre at (x, y) into locked
// memory whose origin is the clip's (0, 0); right and bottom of rClip
// exclusive. False (and nothing drawn) when the frame cannot be prepared or
// drawn.
BOOL DrawCellFrame(CCellImage& cell, void* pMemory, LONG nPitch, int x, int y, const RECT& rClip, DWORD dwFlags);

class CUIControlPushButton : public CUIControl {
public:
    static constexpr int kRecordSize = 32;
    enum : BYTE { MouseLeft = 0x01, MouseRight = 0x02 };
    enum : uint16_t { TextFlagWrap = 0x100 };
    enum : DWORD { DrawFlagTint = 0x20000, DrawFlagGrey = 0x80000 };
    static constexpr COLORREF kDisabledTextTint = 0xB4B4B4;
    // Pixels kept free at the right of a wrapped line.
    static constexpr int32_t kWrapMargin = 4;

    // Panel and record must not be null (assertion). Shows the record's
    // cycle at its normal frame; the font is "FONTDLG" in white on black.
    CUIControlPushButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons,
                         BOOL bBackgroundRedraw);
    // Destroys the font, the text and the cell image, then the base.
    ~CUIControlPushButton() override;

    // ---- Overrides of the control base ------------------------------------------
    // 4: back to the normal (enabled) or disabled frame, not pressed.
    void KillFocus() override;
    // 6: leaving the button while pressed shows the normal frame; coming
    // back shows the pressed frame and plays the press sound again.
    void OnMouseMove(int32_t x, int32_t y) override;
    // 7 to 11: press, release (a click when released over the button),
    // double click, right press and release.
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnLButtonDblClk(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    // 18: two frames to draw, when active or drawn while inactive.
    void Invalidate() override;
    // 19: the frame and the text over the button's whole rectangle.
    void Render(BOOL bForce) override;
    // 20: drawable and frames still to draw.
    BOOL NeedsRender() override;

    // ---- New virtual operations ---------------------------------------------------
    // 21 to 23: what a click does; nothing here.
    virtual void OnLButtonClick(int32_t x, int32_t y);
    virtual void OnLButtonDoubleClick(int32_t x, int32_t y);
    virtual void OnRButtonClick(int32_t x, int32_t y);
    // 24
    virtual CCellImage* GetCellImage();

    // ---- Non-virtual operations ---------------------------------------------------
    void SetEnabled(BOOL bEnabled);
    // Wraps the text to the button (text flag 0x100) and counts its lines;
    // a changed text redraws the button and the panel under it.
    void SetText(const CString& sText);
    // The text with its line breaks removed.
    CString GetText() const;
    void SetStyleWord(int32_t nValue);
    void SetTextPosition(int32_t x, int32_t y);
    POINT GetTextPosition() const { return POINT{m_nTextX, m_nTextY}; }

    // Asks the owning screen to play an interface sound.
    void PlayInterfaceSound(const char* szSound);
    // The button's rectangle on the screen (right and bottom exclusive).
    RECT GetScreenRect() const;

    // ---- Members after the base, in order ---------------------------------------
    CCellImage m_cellImage;
    uint16_t m_nNormalFrame;
    uint16_t m_nPressedFrame;
    uint16_t m_nDisabledFrame;
    std::atomic<int16_t> m_nRedrawCountdown;
    int32_t m_bPressed;
    BYTE m_nMouseButtons;             // bit 0 left, bit 1 right
    CString m_sText;                  // lines separated by '\n'
    CCellFont m_font;
    int32_t m_nPressedTextOffsetX;
    int32_t m_nPressedTextOffsetY;
    int32_t m_bEnabled;
    int16_t m_nLineCount;
    int32_t m_bGreyscale;
    int32_t m_nStyleWord;
    uint16_t m_nTextFlags;
    int32_t m_nTextX;                 // -1, -1: centred
    int32_t m_nTextY;

    // The display mode of the current screen, or null; every control that
    // draws itself on the screen's surface asks it.
    static CDisplayMode* GetScreenMode();
    // Locks surface 0 of pMode over rLock (screen coordinates) into desc;
    // FALSE when it cannot be locked. The caller draws, then unlocks with
    // pMode->UnlockSurface(0, desc.lpSurface).
    static BOOL LockScreenSurface(CDisplayMode* pMode, const RECT& rLock, DDSURFACEDESC& desc);

protected:
    // The first step of drawing: whether to draw now (visible, drawable,
    // frames to draw or forced); takes the countdown down by one.
    BOOL BeginRender(BOOL bForce);
    // The text wrapped to the button's width; the line count in nLines.
    CString WrapText(const CString& sText, int16_t& nLines);
    // Draws the lines of the text into the locked button rectangle.
    void RenderText(void* pSurface, LONG nPitch, const RECT& rClip);

private:
    // A press of one mouse button (MouseLeft or MouseRight): the pressed
    // frame, the capture of that kind, the tooltip held back and the sound.
    void PressWith(BYTE nButton, BYTE nCaptureKind, const char* szSound);
    // The release of one mouse button: the normal frame; whether it makes
    // a click (active, the button taken and over the control).
    BOOL ReleaseWith(BYTE nButton, int32_t x, int32_t y);
};

// A button with a selected state that each click flips.
class CUIControlToggleButton : public CUIControlPushButton {
public:
    CUIControlToggleButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons,
                           BOOL bBackgroundRedraw);
    ~CUIControlToggleButton() override;

    // Flips the selected state; "INT_01" when now selected, "INT_02" when not.
    void OnLButtonClick(int32_t x, int32_t y) override;
    // Shows the disabled, selected or unselected frame (unless pressed),
    // then draws as a push button.
    void Render(BOOL bForce) override;

    // Nothing when unchanged; else stores it and redraws.
    void SetSelected(BOOL bSelected);

    uint16_t m_nSelectedFrame;
    uint16_t m_nUnselectedFrame;
    int32_t m_bSelected;
};

// A button that repeats its action while held: once at the press, then
// every tick from the 20th tick after the press.
class CUIControlRepeatButton : public CUIControlPushButton {
public:
    static constexpr int32_t kRepeatDelay = 20;

    CUIControlRepeatButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlRepeatButton() override;

    void KillFocus() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    // A double click is one more press.
    void OnLButtonDblClk(int32_t x, int32_t y) override;
    // The base tooltip behaviour, then the hold count.
    void UpdateTooltip(BOOL bOver) override;

    // 25: the action, defined by subclasses.
    virtual void OnHeld() = 0;

    int32_t m_nHoldCounter;   // 0 when not held
};

// A button that shows frame 0 of cycle 0 of a named cell animation instead
// of its frames, and takes no clicks.
class CUIControlPictureButton : public CUIControlPushButton {
public:
    CUIControlPictureButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlPictureButton() override;

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    // Draws the picture; a picture that cannot be found or drawn draws
    // nothing.
    void Render(BOOL bForce) override;

    // When different, stores the name and redraws.
    void SetPicture(const CResourceName& cName);

    CResourceName m_cPicture;
};

// A button that plays a cell animation once, a frame a tick.
class CUIControlAnimatedButton : public CUIControlPushButton {
public:
    CUIControlAnimatedButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlAnimatedButton() override;

    // Once per tick: one frame on while animating; stops at the last frame.
    void UpdateTooltip(BOOL bOver) override;
    // Draws the animation's current frame clipped to the button; a frame
    // that cannot be drawn draws nothing.
    void Render(BOOL bForce) override;

    // Stops animating and shows cycle 0, frame 0 of the named animation.
    void SetAnimation(const CResourceName& cName);
    // With an animation: frame 0, animating.
    void StartAnimation();
    void StopAnimation();

    CCellImage m_cAnimation;
    int32_t m_bAnimating;
};
