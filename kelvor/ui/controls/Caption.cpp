/*
 * Breaks a string into lines that fit the control and draws them into locked surface 0. The
 * constructor takes font, colours, flags and text from the record and wraps the text at once;
 * SetText wraps again and, if the result differs, Invalidate arms a countdown that Render works
 * off. The stored string and the line count go together: the wrapping sets both, and Render places
 * the block by the count and cuts the lines at the feeds. The font resource is demanded before
 * measuring or drawing and released on the way out.
 */
#include "ui/controls/Caption.h"
#include "ui/controls/ControlRecord.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"
#include "resource/DkTlkTbl.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include "util/ByteOrder.h"

#include <cstring>

namespace {

using controlrecord::NameAt;
using controlrecord::CurrentMode;

// Record fields after the common part.
constexpr int kStrRefAt = 0x0E;
constexpr int kFontAt = 0x12;
constexpr int kFirstColorAt = 0x1A;
constexpr int kSecondColorAt = 0x1E;
constexpr int kFlagsAt = 0x22;

int32_t CountLineFeeds(const CString& s)
{
    int32_t n = 0;
    for (int i = 0; i < s.GetLength(); ++i)
        if (s[i] == '\n')
            ++n;
    return n;
}

} // namespace

CUIControlCaption::CUIControlCaption(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControl(pPanel, pRecord, TRUE), m_nRedraw(0), m_nLineHeight(0), m_wFlags(0), m_nLineCount(0)
{
    DK_ASSERT(pPanel != nullptr);
    DK_ASSERT(pRecord != nullptr);
    if (pRecord == nullptr)
        return;
    const CResourceName cFontName = NameAt(pRecord, kFontAt);
    DK_ASSERT_MSG(!(cFontName == CResourceName()), "caption without a font");

    m_wFlags = platform::ReadLE16(pRecord + kFlagsAt);
    m_cFont.SetResource(cFontName);
    if ((m_wFlags & CAPTION_KEEP_COLORS) == 0)
        m_cFont.SetColors(platform::ReadLE32(pRecord + kFirstColorAt), platform::ReadLE32(pRecord + kSecondColorAt));
    if (m_cFont.GetResourceObject() != nullptr)
        m_nLineHeight = static_cast<int16_t>(m_cFont.GetBaseline(FALSE));
    m_bMouseTracking = 0;

    CTalkEntry cEntry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(static_cast<DWORD>(platform::ReadLE32(pRecord + kStrRefAt)), cEntry);

    // Set whatever the record says, and before WrapText, which would otherwise keep the text as a
    // single line.
    m_wFlags |= CAPTION_MULTILINE;
    WrapText(cEntry.m_text);
}

CUIControlCaption::~CUIControlCaption() = default;

void CUIControlCaption::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

void CUIControlCaption::Invalidate()
{
    // Two renders are owed; the value is set and not added, so several changes before a draw still
    // cost two.
    if (m_bActive || m_bInactiveRender)
        m_nRedraw = 2;
}

BOOL CUIControlCaption::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) && m_nRedraw > 0;
}

void CUIControlCaption::WrapText(const CString& sText)
{
    if ((m_wFlags & CAPTION_MULTILINE) == 0) {
        m_sText = sText;
        m_nLineCount = 1;
        return;
    }
    m_sText = CString();
    // Words are split at blanks only, so feeds already in the text are counted here; each break
    // made below adds one, and the last line adds one more.
    int32_t nLines = CountLineFeeds(sText);
    if (!DemandCellResource(m_cFont)) {
        // Nothing to measure with: the text keeps only its own line feeds.
        m_sText = sText;
        m_nLineCount = static_cast<int16_t>(nLines + 1);
        return;
    }
    const int32_t nWidth = m_nLastColumn;
    auto Width = [this](const CString& s) { return m_cFont.GetStringWidth(s, TRUE); };

    CString sWork = sText;
    CString sLine;
    while (!sWork.IsEmpty()) {
        CString sWord;
        const int nSpace = sWork.Find(' ');
        if (nSpace >= 0) {
            sWord = sWork.Left(nSpace);
            sWork = sWork.Mid(nSpace + 1);
        } else {
            sWord = sWork;
            sWork = CString();
        }

        // A non-empty sLine ends in a blank, so the gap before the word is counted but the blank
        // after it is not. In a width of 100, a line of 60 takes a word of 40; a word of 41 starts
        // a new line.
        if (Width(sLine) + Width(sWord) <= nWidth) {
            sLine += sWord;
            sLine += ' ';
        } else if (!sLine.IsEmpty() && Width(sWord) <= nWidth) {
            sLine.TrimRight();
            m_sText += sLine;
            m_sText += '\n';
            ++nLines;
            sLine = sWord;
            sLine += ' ';
        } else {
            // A word wider than the caption ends the current line and is
            // itself broken, so that no line is wider than the caption.
            if (!sLine.IsEmpty()) {
                sLine.TrimRight();
                m_sText += sLine;
                m_sText += '\n';
                ++nLines;
            }
            // One word wider than the caption: break it between characters,
            // each piece as wide as fits (a piece keeps at least one
            // character, so a glyph wider than the caption cannot stall).
            CString sPiece;
            // With a width of 50 and glyphs 20 wide, abc measures 60: ab is stored with a feed and
            // c begins the next piece.
            for (int i = 0; i < sWord.GetLength(); ++i) {
                const char ch = sWord[i];
                sPiece += ch;
                if (sPiece.GetLength() > 1 && Width(sPiece) > nWidth) {
                    CString sDone = sPiece.Left(sPiece.GetLength() - 1);
                    sDone.TrimRight();
                    m_sText += sDone;
                    m_sText += '\n';
                    ++nLines;
                    sPiece = CString(ch);
                }
            }
            sLine = sPiece;
            sLine += ' ';
        }
    }
    sLine.TrimRight();
    m_sText += sLine;
    ++nLines;
    m_nLineCount = static_cast<int16_t>(nLines);
    ReleaseCellResource(m_cFont);
}

void CUIControlCaption::SetText(const CString& sText)
{
    // WrapText overwrites m_sText, so the old string is copied first; both are in wrapped form,
    // and setting the same text again causes no redraw.
    const CString sOld = m_sText;
    if (m_wFlags & CAPTION_MULTILINE) {
        WrapText(sText);
    } else {
        m_sText = sText;
        m_nLineCount = 1;
    }
    if (m_sText != sOld) {
        Invalidate();
        if (m_pPanel != nullptr) {
            const RECT r{m_nX, m_nY, m_nX + m_nLastColumn, m_nY + m_nLastRow};
            m_pPanel->InvalidateRect(&r);
        }
    }
}

void CUIControlCaption::GetText(CString& sText)
{
    if ((m_wFlags & CAPTION_MULTILINE) == 0) {
        sText = m_sText;
        return;
    }
    sText = m_sText;
    sText.Remove('\n');
}

void CUIControlCaption::SetForeColor(COLORREF rgb)
{
    if (m_wFlags & CAPTION_KEEP_COLORS)
        return;
    if (rgb == m_cFont.m_rgbFirst)
        return;
    m_cFont.SetColors(rgb, m_cFont.m_rgbSecond);
    Invalidate();
}

void CUIControlCaption::Render(BOOL bForce)
{
    if (!(m_bActive || m_bInactiveRender))
        return;
    if (m_nRedraw <= 0 && !bForce)
        return;
    // Counted down before the checks below and not under 0, so a forced draw with nothing owed
    // leaves the counter alone.
    if (m_nRedraw > 0)
        --m_nRedraw;

    CDisplayMode* pMode = CurrentMode();
    // The font is demanded last, so a missing mode or panel returns with nothing to release.
    if (pMode == nullptr || m_pPanel == nullptr || !DemandCellResource(m_cFont))
        return;
    const int32_t nAscent = m_cFont.GetLineHeight(TRUE);
    const int32_t nPitch = m_cFont.GetBaseline(TRUE);
    const int32_t nGap = nPitch - nAscent;
    const int nFirstEnd = m_sText.Find('\n');
    const CString sFirst = nFirstEnd >= 0 ? m_sText.Left(nFirstEnd) : m_sText;

    const int32_t ox = m_pPanel->m_nX + m_nX;
    const int32_t oy = m_pPanel->m_nY + m_nY;
    const int32_t W = m_nLastColumn;
    const int32_t H = m_nLastRow;
    // Column m_nLastColumn and row m_nLastRow belong to the control, while a RECT excludes its
    // right and bottom, hence the added 1.
    const RECT rLock{ox, oy, ox + W + 1, oy + H + 1};
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(0, &desc, &rLock)) {
        ReleaseCellResource(m_cFont);
        return;
    }
    DK_ASSERT(desc.lpSurface != nullptr);
    // Coordinates of the locked rectangle from here on.
    const RECT rClip{0, 0, W + 1, H + 1};
    const int32_t x0 = 0;
    const bool bWrap = (m_wFlags & CAPTION_MULTILINE) != 0;
    const int32_t nLines = m_nLineCount;

    const int32_t w = m_cFont.GetStringWidth(sFirst, TRUE);
    int32_t x;
    if (m_wFlags & CAPTION_LEFT) {
        x = x0;
    } else if (m_wFlags & CAPTION_RIGHT) {
        x = x0 + W - w;
        if (!bWrap && x < x0)
            x = x0;
    } else {
        x = x0 + (W >> 1) - (w >> 1);
        if (!bWrap && x < x0)
            x = x0;
    }

    // Without a top or bottom flag the block is centred: H 60, 2 lines, nAscent 10 and nPitch 14
    // make a block of 2 * 10 + 4 = 24, so y = 30 - 12 = 18. At the bottom, y = 60 - 28 = 32.
    int32_t y;
    if (m_wFlags & CAPTION_TOP)
        y = 0;
    else if (m_wFlags & CAPTION_BOTTOM)
        y = H - nPitch * nLines;
    else
        y = (H >> 1) - ((nLines * nAscent + (nLines - 1) * nGap) >> 1);

    m_cFont.DrawText(sFirst, desc.lpSurface, desc.lPitch, x, y + nAscent, rClip, 0, -1, TRUE);

    if (bWrap) {
        int nStart = nFirstEnd;
        // nStart is the feed before the line being cut; the loop stops at the line count or when
        // no feed is left, whichever comes first.
        for (int32_t i = 1; i < nLines && nStart >= 0; ++i) {
            const int nEnd = m_sText.Find('\n', nStart + 1);
            const CString sLine =
                nEnd >= 0 ? m_sText.Mid(nStart + 1, nEnd - nStart - 1) : m_sText.Mid(nStart + 1);
            nStart = nEnd;
            y += nPitch;
            // With neither flag tested below, a line keeps the x of the line before it, so under a
            // centred first line the rest start at its left edge.
            const int32_t lw = m_cFont.GetStringWidth(sLine, TRUE);
            if (m_wFlags & CAPTION_RIGHT)
                x = x0 + W - lw;
            else if (m_wFlags & CAPTION_CENTER_LATER)
                x = x0 + (W >> 1) - (lw >> 1);
            m_cFont.DrawText(sLine, desc.lpSurface, desc.lPitch, x, y + nAscent, rClip, 0, -1, TRUE);
        }
    }
    ReleaseCellResource(m_cFont);
    pMode->UnlockSurface(0, desc.lpSurface);
}
