// The text entry field of the interface framework: a one-line text input
// with a background picture, a field picture that changes while editing, the
// visible part of its text in a cell font and a caret.
//
// Editing starts when the field takes its panel manager's keyboard capture
// and ends when it loses it; while editing, the manager hands it every key.
// The field maps virtual-key codes to characters itself (US layout), copies
// and pastes through the system clipboard, places the caret with the mouse
// and recalls entered lines from a history with the arrow keys.
//
// Control record, type-specific part (106 bytes in all, little-endian):
//   0x0E 8 bytes  background mosaic of the whole control (type 1004)
//   0x16 8 bytes  field mosaic while editing (type 1004)
//   0x1E 8 bytes  field mosaic while idle (type 1004)
//   0x26 8 bytes  caret cell animation (type 1000)
//   0x2E u16 caret sequence, 0x30 u16 caret frame
//   0x32 u16 field x offset, 0x34 u16 field y offset (inside the control)
//   0x36 u16, 0x38 u16 a second offset (kept, not used here)
//   0x3A 8 bytes  font (cell animation, type 1000)
//   0x42 2 bytes  not read
//   0x44 32 bytes initial text, NUL-terminated
//   0x64 u16 maximum length, 0x66 u16 letter case, 0x68 u16 input mode
//
// Threads: the input operations, SetText and the capture changes run on the
// timer thread (the manager's input routing); Render runs on the main thread.
// m_lock guards the text, the saved text, the caret, the first visible
// character, the history and every use of the font (measuring on the timer
// thread, drawing on the main thread). It is never held while the field calls
// out (OnTextEntered, the screen's hooks, the manager's capture changes).
// The redraw counter is atomic.
#pragma once

#include "ui/DkUI.h"
#include "video/DkVidFont.h"
#include "video/DkVidImage.h"
#include "video/DkVidMosaic.h"

#include "mfc/Afx.h"

#include <atomic>
#include <cstdint>

class CEngineScreen;

class CUIControlTextEntry : public CUIControl {
public:
    static constexpr int kRecordSize = 106;
    static constexpr int kHistoryLines = 10;
    static constexpr int kInitialTextSize = 32;
    // Letter case: 0 as typed, 2 always lower case, other values upper case.
    enum : int16_t { CaseAsTyped = 0, CaseLower = 2 };
    // Input mode 2 refuses letters and spaces.
    enum : int16_t { InputNoLetters = 2 };
    // Font colours: light grey on dark grey.
    static constexpr COLORREF kFontColor = 0xC8C8C8;
    static constexpr COLORREF kFontBackColor = 0x3C3C3C;

    // Reads the record (panel and record must not be null: assertion
    // failures) and binds the pictures, caret and font without queueing
    // them. bRevert: a press outside the field restores the saved text.
    CUIControlTextEntry(CUILayoutPanel* pPanel, const uint8_t* pRecord, BOOL bRevert);
    ~CUIControlTextEntry() override;

    // ---- Virtual operations (slots of the control base, then 21 to 23) -------
    // 4: ends editing. 5: starts editing.
    void KillFocus() override;
    void SetFocus() override;
    // 7: starts editing, places the caret, or leaves (panel-relative point).
    void OnLButtonDown(int32_t x, int32_t y) override;
    // 10: leaves when the point lies outside the field.
    void OnRButtonDown(int32_t x, int32_t y) override;
    // 12: edits with a 16-bit virtual-key code.
    void OnKeyDown(uint16_t nKey) override;
    // 18: redraw counter 2 when active or drawn while inactive.
    void Invalidate() override;
    // 19: draws the control (main thread).
    void Render(BOOL bForce) override;
    // 20: (active or drawn while inactive) and the counter above 0.
    BOOL NeedsRender() override;
    // 21: called on Enter with a copy of the text; empty here.
    virtual void OnTextEntered(CString sText);
    // 22: a copy of the text.
    virtual CString GetText();
    // 23: replaces the text (the maximum length does not limit it).
    virtual void SetText(const CString& sText);

    // ---- Non-virtual operations ------------------------------------------------
    // Moves the first visible character right until the caret lies inside
    // the editing picture's width - 2.
    void ScrollToCaret();
    // Copies the whole text to the clipboard; pastes the clipboard's text at
    // the caret (the caret stays).
    void CopyToClipboard();
    void PasteFromClipboard();
    // The history in a settings-file section: line i under "String<i>" (at
    // most 127 characters read); the file is the frame's settings file.
    void LoadHistory(LPCSTR szSection);
    void SaveHistory(LPCSTR szSection);

    // The character a key inserts (0 when the key inserts none): digits and
    // the numeric pad by the digit table, the numeric-pad operators, the
    // punctuation table. Letters and space are not handled here.
    static char MapKeyToCharacter(uint16_t nKey, BOOL bShift);

    // The screen that owns the panel (the manager's owner, else the current
    // screen), or null.
    CEngineScreen* GetScreen() const;

    // ---- Members, in order -------------------------------------------------------
    CMosaicImage m_mosBackground;
    CMosaicImage m_mosEditing;
    CMosaicImage m_mosIdle;
    CCellImage m_caret;
    int32_t m_nFieldX;
    int32_t m_nFieldY;
    int32_t m_nSecondX;
    int32_t m_nSecondY;
    CCellFont m_font;
    uint16_t m_nMaxLength;
    int16_t m_nLetterCase;
    int16_t m_nInputMode;
    std::atomic<int16_t> m_nRedrawCounter;
    BOOL m_bEditing;
    CString m_sText;
    CString m_sSavedText;           // the text when editing began
    // Index of the character before which the caret stands; -1 while not
    // editing. 32 bits, since a paste may make the text longer than 32767.
    int32_t m_nCaret;
    int32_t m_nFirstVisible;
    BYTE m_nHistoryPosition;        // 1 after construction and after Enter
    BYTE m_nHistorySize;            // 1 here; at most kHistoryLines
    CString m_sHistory[kHistoryLines];   // entry 0 is the most recent line
    BOOL m_bRevert;
    BYTE m_bEndOnEnter;             // 1: Enter ends editing
    CCriticalSection m_lock;

private:
    // Field size: the editing picture's while editing, the idle one's
    // otherwise (0 x 0 without a picture).
    void GetFieldSize(int32_t& nWidth, int32_t& nHeight);
    static void GetPictureSize(CMosaicImage& image, int32_t& nWidth, int32_t& nHeight);
    // Demands the font; false (nothing held) without a font or when the
    // demand fails.
    BOOL DemandFont();
    void ReleaseFont();
    // Width of one character with the font demanded; 0 when unknown.
    int32_t CharWidth(unsigned char c);
    // Inserts the character at the caret (under m_lock).
    void InsertCharacter(char c);
    BOOL HasRoom() const;
    // Ends editing: the capture holder gets KillFocus and the manager
    // forgets it.
    void Leave();
};
