// The push button and its kin: toggle, repeat, picture and animated buttons.
#include "ui/controls/PushButtons.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "sound/DkSound.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr const char* kSourceFile = "PushButtons.cpp";

// Offsets in the push-button record.
constexpr int kOffResource = 0x0E;
// These are byte offsets of 16-bit little-endian values, which the constructor reads with
// ReadLE16.
constexpr int kOffCycle = 0x16;
constexpr int kOffNormalFrame = 0x18;
constexpr int kOffPressedFrame = 0x1A;
constexpr int kOffDisabledFrame = 0x1E;

const char kPressSound[] = "INT_10";
const char kRightPressSound[] = "INT_09";
const char kSelectSound[] = "INT_01";
const char kDeselectSound[] = "INT_02";
const char kButtonFont[] = "FONTDLG";

// A tab is not in the list, so WrapText treats it as part of a word.
bool IsWrapBlank(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// Width of one character in the font (a glyph that cannot be measured
// counts 0). The caller holds a demand on the font.
int32_t CharWidth(CCellFont& font, char c)
{
    const int32_t w = font.GetStringWidth(CString(c), TRUE);
    return w < 0 ? 0 : w;
}

// Adds up single characters, the same measure WrapText uses when it cuts a word, so that the two
// widths can be compared.
int32_t WordWidth(CCellFont& font, const CString& s)
{
    int32_t w = 0;
    for (int i = 0; i < s.GetLength(); ++i)
        w += CharWidth(font, s[i]);
    return w;
}

} // namespace

// A frame of a cell image drawn with its centre at (x, y) into locked memory
// whose origin is the clip's (0, 0); right and bottom of rClip exclusive.
// False (and nothing drawn) when the frame cannot be prepared or drawn.
BOOL DrawCellFrame(CCellImage& cell, void* pMemory, LONG nPitch, int x, int y, const RECT& rClip, DWORD dwFlags)
{
    if (cell.GetResourceObject() == nullptr)
        return FALSE;
    // The preparation takes the one demand that the draw gives back.
    if (!cell.PrepareFrame(FALSE))
        return FALSE;
    // Takes the same flags as the draw below, so that the palette matches a grey or tinted frame.
    cell.PreparePalette(dwFlags);
    return cell.RenderClipped(pMemory, nPitch, x, y, rClip, FALSE, dwFlags);
}


// ===== CUIControlPushButton ================================================================

CUIControlPushButton::CUIControlPushButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons,
                                           BOOL bBackgroundRedraw)
    : CUIControl(pPanel, pRecord, bBackgroundRedraw),
      m_nNormalFrame(0),
      m_nPressedFrame(0),
      m_nDisabledFrame(0),
      m_nRedrawCountdown(0),
      m_bPressed(0),
      m_nMouseButtons(nMouseButtons),
      m_nPressedTextOffsetX(2),
      m_nPressedTextOffsetY(2),
      m_bEnabled(1),
      m_nLineCount(0),
      m_bGreyscale(0),
      m_nStyleWord(1),
      m_nTextFlags(TextFlagWrap),
      m_nTextX(-1),
      m_nTextY(-1)
{
    DK_ASSERT(pPanel != nullptr);
    DK_ASSERT(pRecord != nullptr);
    // Without a record the button keeps frame numbers of 0 and gets neither image nor font.
    if (pRecord == nullptr)
        return;
    m_cellImage.SetResource(CResourceName::FromField(pRecord + kOffResource));
    m_cellImage.SetSequence(platform::ReadLE16(pRecord + kOffCycle));
    m_nNormalFrame = platform::ReadLE16(pRecord + kOffNormalFrame);
    m_nPressedFrame = platform::ReadLE16(pRecord + kOffPressedFrame);
    m_nDisabledFrame = platform::ReadLE16(pRecord + kOffDisabledFrame);
    m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
    m_font.SetResource(CResourceName(kButtonFont));
    m_font.SetColors(0xFFFFFF, 0);
}

// Members go in reverse order: the font, the text, then the cell image.
CUIControlPushButton::~CUIControlPushButton() = default;

// Drops the press without a click. A disabled button goes back to its disabled frame, not to the
// normal one.
void CUIControlPushButton::KillFocus()
{
    m_cellImage.SetFrame(static_cast<int16_t>(m_bEnabled ? m_nNormalFrame : m_nDisabledFrame));
    m_bPressed = 0;
}

// Makes the pressed look follow the cursor. Only a crossing of the edge has an effect, so moving
// about inside the button neither redraws it nor repeats the sound, while coming back in plays the
// sound again.
void CUIControlPushButton::OnMouseMove(int32_t x, int32_t y)
{
    const BOOL bOver = IsOver(POINT{x, y});
    if (!bOver && m_bPressed) {
        m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
        m_bPressed = 0;
        Invalidate();
    } else if (bOver && !m_bPressed) {
        m_cellImage.SetFrame(static_cast<int16_t>(m_nPressedFrame));
        m_bPressed = 1;
        Invalidate();
        PlayInterfaceSound(kPressSound);
    }
}

// Common part of both button-down handlers. A button that is inactive, or whose mask lacks this
// mouse button, ignores the press altogether; a mask of 0 therefore refuses both. Without a panel
// or a manager the press still shows and sounds, but nothing is captured.
void CUIControlPushButton::PressWith(BYTE nButton, BYTE nCaptureKind, const char* szSound)
{
    if (!m_bActive || (m_nMouseButtons & nButton) == 0)
        return;
    m_cellImage.SetFrame(static_cast<int16_t>(m_nPressedFrame));
    m_bPressed = 1;
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (pManager != nullptr)
        pManager->SetCapture(this, nCaptureKind);
    Invalidate();
    if (pManager != nullptr)
        pManager->HoldBackTooltip(static_cast<int32_t>(m_nID));
    PlayInterfaceSound(szSound);
}

// Common part of both button-up handlers. The press is undone whatever the answer; the result only
// says whether the release counts as a click. As the frame is reset before the caller runs its
// click handler, a frame chosen by that handler stays.
BOOL CUIControlPushButton::ReleaseWith(BYTE nButton, int32_t x, int32_t y)
{
    m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
    m_bPressed = 0;
    Invalidate();
    return m_bActive && (m_nMouseButtons & nButton) != 0 && IsOver(POINT{x, y});
}

void CUIControlPushButton::OnLButtonDown(int32_t, int32_t)
{
    PressWith(MouseLeft, CUIManager::CaptureLeft, kPressSound);
}

void CUIControlPushButton::OnLButtonUp(int32_t x, int32_t y)
{
    if (ReleaseWith(MouseLeft, x, y))
        OnLButtonClick(x, y);
}

// Leaves the pressed state, frame and capture as they are; it only passes the double click on when
// the button is active and the cursor is over it.
void CUIControlPushButton::OnLButtonDblClk(int32_t x, int32_t y)
{
    if (m_bActive && (m_nMouseButtons & MouseLeft) != 0 && IsOver(POINT{x, y}))
        OnLButtonDoubleClick(x, y);
}

void CUIControlPushButton::OnRButtonDown(int32_t, int32_t)
{
    PressWith(MouseRight, CUIManager::CaptureRight, kRightPressSound);
}

void CUIControlPushButton::OnRButtonUp(int32_t x, int32_t y)
{
    if (ReleaseWith(MouseRight, x, y))
        OnRButtonClick(x, y);
}

void CUIControlPushButton::Invalidate()
{
    // The countdown is set and not added to, so several calls in a row still ask for two passes. A
    // button that is neither active nor drawn while inactive ignores the request.
    if (m_bActive || m_bInactiveRender)
        m_nRedrawCountdown.store(2);
}

// Only looks at the countdown; BeginRender is what uses it up.
BOOL CUIControlPushButton::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) && m_nRedrawCountdown.load() > 0;
}

// The three click handlers are empty here and are meant to be overridden. They are reached from
// the up and double-click handlers, after the mask, active and position tests.
void CUIControlPushButton::OnLButtonClick(int32_t, int32_t) {}

void CUIControlPushButton::OnLButtonDoubleClick(int32_t, int32_t) {}

void CUIControlPushButton::OnRButtonClick(int32_t, int32_t) {}

CCellImage* CUIControlPushButton::GetCellImage() { return &m_cellImage; }

CDisplayMode* CUIControlPushButton::GetScreenMode()
{
    return CurrentScreenVideoMode();
}

// On TRUE the caller owes an UnlockSurface(0, desc.lpSurface) once it has drawn. On FALSE there is
// nothing to unlock.
BOOL CUIControlPushButton::LockScreenSurface(CDisplayMode* pMode, const RECT& rLock, DDSURFACEDESC& desc)
{
    std::memset(&desc, 0, sizeof(desc));
    // DirectDraw checks dwSize to recognise the structure, so it must be filled in before the
    // lock.
    desc.dwSize = sizeof(desc);
    return pMode->LockSurface(0, &desc, &rLock);
}

// Panel origin plus control position, with right and bottom exclusive. A panel at x 100 and a
// button at 20 with a width of 42 give 120 to 162. Without a panel the position itself is taken as
// the screen position.
RECT CUIControlPushButton::GetScreenRect() const
{
    const int32_t x = (m_pPanel != nullptr ? m_pPanel->m_nX : 0) + m_nX;
    const int32_t y = (m_pPanel != nullptr ? m_pPanel->m_nY : 0) + m_nY;
    return RECT{x, y, x + GetWidth(), y + GetHeight()};
}

// Decides whether to draw and uses up one pass, so it must be called once per render. The
// countdown goes from 2 to 1 to 0 over two passes.
BOOL CUIControlPushButton::BeginRender(BOOL bForce)
{
    // Comes before the countdown is touched, so a hidden button keeps its pending redraw until it
    // is visible again.
    if (!m_bVisible || (!m_bActive && !m_bInactiveRender))
        return FALSE;
    const int16_t nCountdown = m_nRedrawCountdown.load();
    if (nCountdown == 0 && !bForce)
        return FALSE;
    // A forced draw at 0 must not lower the countdown below 0.
    if (nCountdown > 0)
        m_nRedrawCountdown.fetch_sub(1);
    return TRUE;
}

void CUIControlPushButton::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    // The button always draws its whole rectangle; the panel's clip is not
    // used.
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    // Starts at (0, 0) because the locked memory begins at the button's own corner, not at the
    // corner of the screen.
    const RECT rClip{0, 0, GetWidth(), GetHeight()};
    DrawCellFrame(m_cellImage, desc.lpSurface, desc.lPitch, 0, 0, rClip, m_bGreyscale ? static_cast<DWORD>(DrawFlagGrey) : 0u);
    // The text goes on after the image so that it lies on top, and before the unlock, which ends
    // the use of the memory.
    if (!m_sText.IsEmpty())
        RenderText(desc.lpSurface, desc.lPitch, rClip);
    pMode->UnlockSurface(0, desc.lpSurface);
}

// Draws the lines that SetText stored, split at their line breaks, into memory the caller has
// locked. The font stays demanded from here to the Release at the end, because the measuring and
// drawing calls between them rely on it.
void CUIControlPushButton::RenderText(void* pSurface, LONG nPitch, const RECT& rClip)
{
    CBamResource* pFont = m_font.GetResourceObject();
    if (pFont == nullptr)
        return;
    if (pFont->Demand() == nullptr) {
        pFont->Release();
        return;
    }
    DWORD dwFlags = 0;
    // Grey takes precedence: a button that is both grey and disabled is drawn grey without the
    // tint.
    if (m_bGreyscale) {
        dwFlags = DrawFlagGrey;
    } else if (!m_bEnabled) {
        m_font.m_imageState.SetTintColor(kDisabledTextTint);
        dwFlags = DrawFlagTint;
    }
    const int32_t h = m_font.GetLineHeight(TRUE);
    const int32_t b = m_font.GetBaseline(TRUE);
    // Lines advance by b but are h tall, so b - h is the space between two of them.
    const int32_t nGap = b - h;
    const int32_t nOriginX = m_bPressed ? m_nPressedTextOffsetX : 0;
    const int32_t nOriginY = m_bPressed ? m_nPressedTextOffsetY : 0;
    const int32_t nLines = m_nLineCount;
    const int32_t nWidth = GetWidth();
    const int32_t nHeight = GetHeight();

    // Centres a line and shifts it by the pressed offset. A width of 80 and a line of 30 give 39 -
    // 15 = 24, or 26 when pressed with an offset of 2. A line wider than the button starts at the
    // left edge instead of to the left of it.
    auto centredX = [&](int32_t nLineWidth) {
        const int32_t x = nOriginX + ((nWidth - 1) >> 1) - (nLineWidth >> 1);
        return std::max(x, nOriginX);
    };
    // Centres the whole block. With h 10, b 12, two lines and a height of 50, the block is 20 + 2
    // = 22 tall and y is 24 - 11 = 13; the lines are then drawn at 23 and 35.
    int32_t y = nOriginY + ((nHeight - 1) >> 1) - ((nLines * h + (nLines - 1) * nGap) >> 1);

    int nStart = 0;
    bool bFirst = true;
    // The test includes the length itself. The last line sets nStart to one past the length, which
    // ends the loop.
    while (nStart <= m_sText.GetLength()) {
        int nEnd = m_sText.Find('\n', nStart);
        if (nEnd < 0)
            nEnd = m_sText.GetLength();
        const CString sLine = m_sText.Mid(nStart, nEnd - nStart);
        int32_t nLineWidth = m_font.GetStringWidth(sLine, TRUE);
        if (nLineWidth < 0)
            nLineWidth = 0;
        int32_t x = centredX(nLineWidth);
        // A position set by SetTextPosition applies to the first line only. One coordinate other
        // than -1 is enough for both to be used as given. Later lines are centred again in x and
        // carry on downwards from this y.
        if (bFirst && (m_nTextX != -1 || m_nTextY != -1)) {
            x = m_nTextX + (m_bPressed ? m_nPressedTextOffsetX : 0);
            y = m_nTextY + (m_bPressed ? m_nPressedTextOffsetY : 0);
        }
        m_font.DrawText(sLine, pSurface, nPitch, x, y + h, rClip, dwFlags, -1, TRUE);
        y += b;
        bFirst = false;
        nStart = nEnd + 1;
    }
    pFont->Release();
}

void CUIControlPushButton::SetEnabled(BOOL bEnabled)
{
    const int32_t nValue = bEnabled ? 1 : 0;
    // Both flags are compared because m_bActive can be changed apart from m_bEnabled; the call
    // then brings them together again.
    if (m_bEnabled == nValue && m_bActive == nValue)
        return;
    if (nValue) {
        SetActive(TRUE);
        SetInactiveRender(FALSE);
        m_cellImage.SetFrame(static_cast<int16_t>(m_bPressed ? m_nPressedFrame : m_nNormalFrame));
    } else {
        SetActive(FALSE);
        // An inactive button is drawn only with this flag. It must be set before the Invalidate
        // below, which would otherwise ignore the request and leave the old frame on the screen.
        SetInactiveRender(TRUE);
        m_cellImage.SetFrame(static_cast<int16_t>(m_nDisabledFrame));
    }
    m_bEnabled = nValue;
    Invalidate();
}

// Breaks the text greedily: each word goes on the current line if it fits and starts a new one if
// not. The result has line breaks where lines end, single spaces between words and no blanks at
// its end.
CString CUIControlPushButton::WrapText(const CString& sText, int16_t& nLines)
{
    nLines = 0;
    CBamResource* pFont = m_font.GetResourceObject();
    // Without a font nothing can be measured: the text stays as it is.
    if (pFont == nullptr) {
        nLines = 1;
        return sText;
    }
    if (pFont->Demand() == nullptr) {
        pFont->Release();
        nLines = 1;
        return sText;
    }

    const int32_t nLimit = GetWidth() - 1;
    const int32_t nSpace = CharWidth(m_font, ' ');
    CString sResult;
    int32_t nLineWidth = 0;
    bool bLineEmpty = true;
    const int nLength = sText.GetLength();
    int nPos = 0;
    // Blanks at the start are dropped, so the first line begins with a word.
    while (nPos < nLength && IsWrapBlank(sText[nPos]))
        ++nPos;

    CString sWord;
    bool bBreakAfter = false;
    // Set when the rest of a cut word is waiting in sWord; the next round then takes it instead of
    // reading a new word.
    bool bHaveWord = false;
    while (bHaveWord || nPos < nLength) {
        if (!bHaveWord) {
            const int nStart = nPos;
            while (nPos < nLength && !IsWrapBlank(sText[nPos]))
                ++nPos;
            sWord = sText.Mid(nStart, nPos - nStart);
            bBreakAfter = false;
            while (nPos < nLength && IsWrapBlank(sText[nPos])) {
                // One line break anywhere in a run of blanks ends the line, and several count as
                // one: "A\n\nB" gives two lines with no empty one between them.
                if (sText[nPos] != ' ')
                    bBreakAfter = true;
                ++nPos;
            }
        }
        bHaveWord = false;

        const int32_t w = WordWidth(m_font, sWord);
        // The space before a word is counted only when something stands on the line already. At a
        // line width of 40, a word of 30 with a space of 5 needs 75 plus the margin.
        const int32_t wSpaced = bLineEmpty ? w : w + nSpace;
        if (!bLineEmpty && nLineWidth + wSpaced + kWrapMargin > nLimit) {
            sResult += '\n';
            ++nLines;
            sResult += sWord;
            nLineWidth = w;
            bLineEmpty = false;
        } else if (w + kWrapMargin > nLimit) {
            // Cut the word: its longest prefix that fits goes on this line.
            // At least one character goes, so that a button narrower than
            // one character still ends the loop.
            int nFit = 0;
            int32_t nFitWidth = 0;
            while (nFit < sWord.GetLength()) {
                const int32_t c = CharWidth(m_font, sWord[nFit]);
                if (nFitWidth + c + kWrapMargin > nLimit)
                    break;
                nFitWidth += c;
                ++nFit;
            }
            if (nFit == 0)
                nFit = 1;
            sResult += sWord.Left(nFit);
            sResult += '\n';
            ++nLines;
            nLineWidth = 0;
            bLineEmpty = true;
            if (nFit < sWord.GetLength()) {
                // The rest is measured afresh as a word of its own. bBreakAfter is kept, so a line
                // break that followed the whole word still follows its last piece.
                sWord = sWord.Mid(nFit);
                bHaveWord = true;
                continue;
            }
        } else {
            if (!bLineEmpty)
                sResult += ' ';
            sResult += sWord;
            nLineWidth += wSpaced;
            bLineEmpty = false;
        }
        // A line that was just ended by a cut is empty, and the test keeps the text's own line
        // break from adding a second one there.
        if (!bLineEmpty && bBreakAfter) {
            sResult += '\n';
            ++nLines;
            nLineWidth = 0;
            bLineEmpty = true;
        }
    }
    // Gives back the demand taken at the top; the measuring has ended by now.
    pFont->Release();
    sResult.TrimRight();
    ++nLines;
    return sResult;
}

// Stores the text as it will be drawn, wrapped if the flag says so. The comparison is made after
// wrapping, so setting the same text again, as a hit-point bar does on its refresh ticks, costs no
// panel redraw.
void CUIControlPushButton::SetText(const CString& sText)
{
    CString sNew;
    int16_t nLines = 1;
    if ((m_nTextFlags & TextFlagWrap) != 0)
        sNew = WrapText(sText, nLines);
    else
        sNew = sText;
    m_nLineCount = nLines;
    if (sNew == m_sText)
        return;
    m_sText = sNew;
    Invalidate();
    if (m_pPanel != nullptr) {
        // The rectangle is relative to the panel. The panel's area is invalidated as well as the
        // button, so that what lies under the old text is drawn again too.
        const RECT r{m_nX, m_nY, m_nX + m_nLastColumn, m_nY + m_nLastRow};
        m_pPanel->InvalidateRect(&r);
    }
}

CString CUIControlPushButton::GetText() const
{
    CString s = m_sText;
    s.Remove('\n');
    return s;
}

void CUIControlPushButton::SetStyleWord(int32_t nValue)
{
    if (m_nStyleWord == nValue)
        return;
    m_nStyleWord = nValue;
    Invalidate();
}

// Takes effect at the next draw, as it asks for none itself. Passing -1 for both returns to
// centred text.
void CUIControlPushButton::SetTextPosition(int32_t x, int32_t y)
{
    m_nTextX = x;
    m_nTextY = y;
}

// The screen base does not offer its interface-sound service yet, so the
// button plays the sound the way that service does: a fire-and-forget sound
// on channel 7 at the highest priority, left to play on after the object
// goes. When the screen's service exists this call moves to it.
void CUIControlPushButton::PlayInterfaceSound(const char* szSound)
{
    CGameScreen::PlayInterfaceSound(szSound);
}

// ===== CUIControlToggleButton ==============================================================

CUIControlToggleButton::CUIControlToggleButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons,
                                               BOOL bBackgroundRedraw)
    : CUIControlPushButton(pPanel, pRecord, nMouseButtons, bBackgroundRedraw),
      m_nSelectedFrame(m_nNormalFrame),
      m_nUnselectedFrame(m_nNormalFrame),
      m_bSelected(0)
{
}

CUIControlToggleButton::~CUIControlToggleButton() = default;

// Only the flag changes here; Render picks the frame from it. The value is first brought to 0 or
// 1, so that two different non-zero arguments count as the same state.
void CUIControlToggleButton::SetSelected(BOOL bSelected)
{
    const int32_t nValue = bSelected ? 1 : 0;
    if (m_bSelected == nValue)
        return;
    m_bSelected = nValue;
    Invalidate();
}

void CUIControlToggleButton::OnLButtonClick(int32_t, int32_t)
{
    SetSelected(!m_bSelected);
    // The flag has been flipped by now, so the sound belongs to the new state. SetSelected called
    // from elsewhere is silent.
    PlayInterfaceSound(m_bSelected ? kSelectSound : kDeselectSound);
}

void CUIControlToggleButton::Render(BOOL bForce)
{
    // While the button is pressed, the frame set by the press stays. Otherwise the frame is chosen
    // anew on each pass, with disabled taking precedence over selected.
    if (!m_bPressed) {
        uint16_t nFrame = m_nUnselectedFrame;
        if (!m_bEnabled)
            nFrame = m_nDisabledFrame;
        else if (m_bSelected)
            nFrame = m_nSelectedFrame;
        m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
    }
    CUIControlPushButton::Render(bForce);
}

// ===== CUIControlRepeatButton ==============================================================

CUIControlRepeatButton::CUIControlRepeatButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE), m_nHoldCounter(0)
{
    EnableMouseTracking();
}

CUIControlRepeatButton::~CUIControlRepeatButton() = default;

void CUIControlRepeatButton::OnLButtonDown(int32_t x, int32_t y)
{
    // Repeats the test made in PressWith, which returns no result. Without it a refused press
    // would still start the counter and call OnHeld.
    if (!m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    CUIControlPushButton::OnLButtonDown(x, y);
    // A counter of 0 means not held, so 1 starts the wait. OnHeld runs at once, and the repeats
    // come later from UpdateTooltip.
    m_nHoldCounter = 1;
    OnHeld();
}

// The second press of a quick pair arrives as a double click; treating it as a press keeps fast
// clicking from losing every other step.
void CUIControlRepeatButton::OnLButtonDblClk(int32_t x, int32_t y) { OnLButtonDown(x, y); }

void CUIControlRepeatButton::OnLButtonUp(int32_t x, int32_t y)
{
    // Cleared before the base call, so that the hold is over by the time a click handler runs.
    m_nHoldCounter = 0;
    CUIControlPushButton::OnLButtonUp(x, y);
}

// Losing the focus ends the hold as well; otherwise UpdateTooltip would go on calling OnHeld with
// no button-up to stop it.
void CUIControlRepeatButton::KillFocus()
{
    CUIControlPushButton::KillFocus();
    m_nHoldCounter = 0;
}

// Serves as the repeat timer. The counter climbs by one per call from 1 to kRepeatDelay and then
// stays there, so OnHeld runs on each further call until the counter is cleared. bOver plays no
// part in this.
void CUIControlRepeatButton::UpdateTooltip(BOOL bOver)
{
    CUIControl::UpdateTooltip(bOver);
    if (m_nHoldCounter == 0)
        return;
    if (m_nHoldCounter == kRepeatDelay)
        OnHeld();
    else
        ++m_nHoldCounter;
}

// ===== CUIControlPictureButton =============================================================

CUIControlPictureButton::CUIControlPictureButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

CUIControlPictureButton::~CUIControlPictureButton() = default;

// The picture takes no presses: both left-button handlers are empty, and the constructor passes a
// mask of 0.
void CUIControlPictureButton::OnLButtonDown(int32_t, int32_t) {}

void CUIControlPictureButton::OnLButtonUp(int32_t, int32_t) {}

void CUIControlPictureButton::SetPicture(const CResourceName& cName)
{
    if (m_cPicture == cName)
        return;
    m_cPicture = cName;
    Invalidate();
}

void CUIControlPictureButton::Render(BOOL bForce)
{
    if (!m_bActive && !m_bInactiveRender)
        return;
    const int16_t nCountdown = m_nRedrawCountdown.load();
    if (nCountdown <= 0 && !bForce)
        return;
    // The pass is used up before the picture is looked at, so an empty or unreadable picture does
    // not leave the button asking to be drawn for ever.
    if (nCountdown > 0)
        m_nRedrawCountdown.fetch_sub(1);
    if (m_cPicture.IsEmpty())
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;

    // A picture that is not found, or whose frame cannot be read or drawn,
    // draws nothing.
    CCellImage cPicture(m_cPicture);
    if (cPicture.GetResourceObject() == nullptr)
        return;
    // The image object lives for this one draw, so its sequence and frame have to be set each
    // time.
    cPicture.SetSequence(0);
    cPicture.SetFrame(0);
    SIZE size{0, 0};
    POINT ptCenter{0, 0};
    if (!cPicture.GetFrameSize(size, FALSE) || !cPicture.GetFrameCenter(ptCenter, FALSE))
        return;
    // The size becomes the size of the lock below, which needs a rectangle that is not empty.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const RECT rButton = GetScreenRect();
    // Places the frame so that its centre point falls on the button's top left corner. With the
    // button at (200, 100) and a centre of (10, 5) the lock starts at (190, 95), and may reach
    // beyond the button's own rectangle.
    RECT rLock{rButton.left - ptCenter.x, rButton.top - ptCenter.y, 0, 0};
    rLock.right = rLock.left + size.cx;
    rLock.bottom = rLock.top + size.cy;
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, rLock, desc))
        return;
    DrawCellFrame(cPicture, desc.lpSurface, desc.lPitch, ptCenter.x, ptCenter.y, RECT{0, 0, size.cx, size.cy},
                  0);
    pMode->UnlockSurface(0, desc.lpSurface);
}

// ===== CUIControlAnimatedButton ============================================================

CUIControlAnimatedButton::CUIControlAnimatedButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, TRUE), m_bAnimating(0)
{
    EnableMouseTracking();
}

CUIControlAnimatedButton::~CUIControlAnimatedButton() = default;

// Stops whatever was running and shows the first frame of the new animation, which stands still
// until StartAnimation is called.
void CUIControlAnimatedButton::SetAnimation(const CResourceName& cName)
{
    m_bAnimating = 0;
    m_cAnimation.SetResource(cName);
    m_cAnimation.SetSequence(0);
    m_cAnimation.SetFrame(0);
    Invalidate();
}

void CUIControlAnimatedButton::StartAnimation()
{
    if (m_cAnimation.GetResourceName().IsEmpty())
        return;
    // A start while the animation runs begins it again from the first frame.
    m_cAnimation.SetFrame(0);
    m_bAnimating = 1;
}

void CUIControlAnimatedButton::StopAnimation() { m_bAnimating = 0; }

// Moves the animation on by one frame per call and asks for a redraw each time. With 8 frames,
// frame 6 steps to 7; at frame 7 the sum is 8, so the animation stops and the last frame stays on
// show.
void CUIControlAnimatedButton::UpdateTooltip(BOOL)
{
    if (!m_bAnimating)
        return;
    // A cycle whose length cannot be read counts as ended, so that a bad
    // animation does not step on for ever.
    const int nCount = m_cAnimation.GetFrameCount();
    if (nCount > 0 && m_cAnimation.GetFrame() + 1 < nCount) {
        m_cAnimation.NextFrame();
        Invalidate();
    } else {
        m_bAnimating = 0;
    }
}

// Draws the animation in place of the button's own image and text.
void CUIControlAnimatedButton::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    // A frame that cannot be drawn leaves the rectangle as it is.
    DrawCellFrame(m_cAnimation, desc.lpSurface, desc.lPitch, 0, 0, RECT{0, 0, GetWidth(), GetHeight()}, 0);
    pMode->UnlockSurface(0, desc.lpSurface);
}
