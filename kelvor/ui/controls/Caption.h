// The caption: static text of the interface (labels, titles, values), drawn
// in one cell font with alignment and, with the wrap flag, broken into lines
// that fit the control's width.
#pragma once

#include "ui/DkUI.h"
#include "video/DkVidFont.h"

#include <cstdint>

// Caption flags (the record's flags word).
constexpr uint16_t CAPTION_KEEP_COLORS = 0x2;     // the record colours are not applied
constexpr uint16_t CAPTION_CENTER_LATER = 0x4;    // centre; with wrapping also the lines after the first
constexpr uint16_t CAPTION_LEFT = 0x8;
constexpr uint16_t CAPTION_RIGHT = 0x10;
constexpr uint16_t CAPTION_TOP = 0x20;
constexpr uint16_t CAPTION_CENTER_VERTICAL = 0x40;
constexpr uint16_t CAPTION_BOTTOM = 0x80;
constexpr uint16_t CAPTION_MULTILINE = 0x100;     // wrap into lines

// Control record after the common part (36 bytes in all, little-endian):
//   0x0E s32 string reference of the initial text (-1 none)
//   0x12 8 bytes font (cell animation, type 1000); must not be empty
//   0x1A u32 first font colour, 0x1E u32 second font colour
//   0x22 u16 flags
//
// Text changes arrive on the timer thread, drawing on the main thread under
// the panel manager's lock; the caption has no lock of its own.
class CUIControlCaption : public CUIControl {
public:
    static constexpr int kRecordSize = 36;

    CUIControlCaption(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlCaption() override;

    void HideTooltip() override;
    void Invalidate() override;
    void Render(BOOL bForce) override;
    BOOL NeedsRender() override;

    // Sets the text (wrapped with the wrap flag); a changed text is redrawn.
    void SetText(const CString& sText);
    // The text; with the wrap flag without its line feeds.
    void GetText(CString& sText);
    // The font's first colour (nothing with CAPTION_KEEP_COLORS).
    void SetForeColor(COLORREF rgb);
    // Breaks the text into lines no wider than the width extent: a line feed
    // at every break, the line count set.
    void WrapText(const CString& sText);

    // ---- Members, in order --------------------------------------------------
    CString m_sText;          // with wrapping, a line feed at every break
    int16_t m_nRedraw;
    CCellFont m_cFont;
    int16_t m_nLineHeight;    // kept from construction, not used
    uint16_t m_wFlags;
    int16_t m_nLineCount;
};
