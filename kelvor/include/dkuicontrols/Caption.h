// Control classes of the interface framework. Only the static-text caption
// exists so far, with the fields the disc prompt reads back.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CUILayoutPanel;

// Caption flags.
constexpr uint32_t CAPTION_CENTER_LATER = 0x4;   // centre the lines after the first
constexpr uint32_t CAPTION_LEFT = 0x8;
constexpr uint32_t CAPTION_RIGHT = 0x10;
constexpr uint32_t CAPTION_TOP = 0x20;
constexpr uint32_t CAPTION_BOTTOM = 0x80;
constexpr uint32_t CAPTION_MULTILINE = 0x100;    // several lines, word-wrapped, no left clamp

// A static-text control built from its control record:
//   0  u32 id
//   4  i16 x, 6 i16 y (in the panel)
//   8  u16 width, 10 u16 height
//   12 8 bytes font resource name (NUL-padded)
//   20 u32 first colour, 24 u32 second colour
//   28 u32 flags
// Fields are read one by one, little-endian.
class CUIControlCaption : public CObject {
public:
    static constexpr int kRecordSize = 32;

    CUIControlCaption(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlCaption() override;

    // Sets the text and counts its lines. With CAPTION_MULTILINE the text is
    // wrapped at blanks to the control's width, taking a fixed character
    // width until the font renderer measures text; otherwise it breaks only
    // at line ends.
    void SetText(const CString& sText);

    // Width in pixels that one character takes until fonts are measured.
    static constexpr int kCharWidth = 8;

    CUILayoutPanel* m_pPanel;
    uint32_t m_nID;
    POINT m_ptOrigin;        // position in the panel
    int32_t m_nWidth;
    int32_t m_nHeight;
    char m_szFont[9];
    uint32_t m_rgbForeground;
    uint32_t m_rgbBackground;
    uint32_t m_dwFlags;
    int32_t m_nLines;
    CString m_sText;
    CStringList m_lLines;    // the text split into its lines
};
