/*
 * Draws a full-screen prompt with a disc number and a drive, and is driven through Update. A call
 * with bShow alone prepares it through Show, calls with bDraw paint surface 0 and then present it,
 * and a call with neither takes it down through Hide. Show demands the images and fonts once, and
 * a flag for each records whether the demand is held, so that Hide or the destructor gives back
 * just what was taken. The caption control supplies wrapped text and geometry, while DrawCaption
 * does the drawing with the prompt's own font.
 */
#include "ui/cswitchcdstatus.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"
#include "video/DkVidSoftBlt.h"
#include "ui/VtxCursor.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

const RECT kScreenRect{0, 0, ScreenWidth, ScreenHeight};

// (a - b) / 2 rounded down, also when negative.
int HalfRoundedDown(int n)
{
    // C++ division rounds towards zero, so -3 / 2 would be -1; this gives -((3 + 1) / 2) = -2.
    // Negative values come up when a text is wider or higher than its area.
    return n >= 0 ? n / 2 : -((-n + 1) / 2);
}

// Demands a resource through its own demand; a failed demand was counted all
// the same and is given back at once. True when the demand is held.
template <class TResource>
BOOL DemandHeld(TResource* pResource)
{
    // Null counts as not held, so callers can pass the result of a getter unchecked.
    if (pResource == nullptr)
        return FALSE;
    if (pResource->Demand() != nullptr)
        return TRUE;
    pResource->Release();
    return FALSE;
}

} // namespace

CSwitchCDStatus::CSwitchCDStatus()
    : m_bShown(FALSE), m_bDrawn(FALSE), m_bReactivate(0), m_pPanel(nullptr), m_pCaption(nullptr),
      m_bBackgroundDemanded(FALSE), m_bPictureDemanded(FALSE), m_bMessageFontDemanded(FALSE),
      m_bCaptionFontDemanded(FALSE), m_nDrawCount(0), m_nDisc(0)
{
}

CSwitchCDStatus::~CSwitchCDStatus()
{
    // Runs again safely after a Hide, which leaves both pointers null.
    DeleteCaption();
    // Demands a hide never gave back (the program ends while the prompt
    // shows) go back before the renderers hand their resources back.
    if (m_bBackgroundDemanded)
        m_cBackground.m_resource.Release();
    if (m_bPictureDemanded)
        m_cPicture.m_resource.Release();
    if (m_bMessageFontDemanded && m_cMessageFont.GetResourceObject() != nullptr)
        m_cMessageFont.GetResourceObject()->Release();
    if (m_bCaptionFontDemanded && m_cCaptionFont.GetResourceObject() != nullptr)
        m_cCaptionFont.GetResourceObject()->Release();
}

CString CSwitchCDStatus::FetchText(DWORD strRef)
{
    CTalkEntry cEntry;
    // Without the program object the entry stays as constructed, and its text is returned.
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(strRef, cEntry);
    return cEntry.m_text;
}

void CSwitchCDStatus::DeleteCaption()
{
    // The caption is not one of the panel's controls: the prompt owns both.
    delete m_pCaption;
    // Set to null because Show, Hide and the destructor all come through here, and a second pass
    // must find nothing to delete. The caption goes first, as it was built on the panel.
    m_pCaption = nullptr;
    delete m_pPanel;
    m_pPanel = nullptr;
}

void CSwitchCDStatus::Update(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE /*bFlag1*/,
                             BYTE /*bFlag2*/, int /*nIgnored*/)
{
    // Held until the call returns, including the waits below and in Hide, so another thread's
    // Update blocks for that long.
    CSingleLock cLock(&m_lock, TRUE);
    CDravek* pFrame = g_pDravek;
    if (pFrame == nullptr)
        return;
    if (bDraw && !pFrame->m_dimm.m_discPromptShowing.load())
        return;

    CEngineScreen* pScreen = pFrame->GetCurrentScreen();
    CDisplayMode* pMode = pScreen != nullptr ? pScreen->m_videoMode : nullptr;
    if (pMode == nullptr)
        return;
    // A show passes at any time; a draw or a hide needs an earlier show that has not been taken
    // down.
    if (!((bShow && !bDraw) || m_bShown))
        return;

    // Keep the music playing while the prompt waits.
    pFrame->m_audioMixer.UpdateMusic();

    if (bDraw) {
        if (!m_bShown || pFrame->m_inactive.load())
            return;
        Draw(pMode, nDisc, sDrive);
        m_bDrawn = TRUE;
        // Asked again because both flags can change while Draw runs. The picture is then not
        // presented, and m_bDrawn goes back to FALSE.
        if (pFrame->m_recreating.load() || pFrame->m_inactive.load()) {
            m_bDrawn = FALSE;
            return;
        }
        Present(pMode);
        return;
    }

    // Show and Hide must not run while the flag is set, so they wait for it, polling every 50 ms.
    // A draw, in contrast, never waits here.
    while (pFrame->m_recreating.load())
        Sleep(50);
    if (bShow)
        Show(pMode);
    else
        Hide(pMode);
    m_bDrawn = FALSE;
}

void CSwitchCDStatus::Show(CDisplayMode* pMode)
{
    m_cBackground.SetResRef(CResourceName("GUIID"));
    m_cPicture.SetResRef(CResourceName("GUIIDP"));
    m_cMessageFont.SetResource(CResourceName("FONTDLG"));
    m_cCaptionFont.SetResource(CResourceName("FONTDLG"));
    m_cMessageFont.SetColors(kFirstColor, kSecondColor);
    m_cCaptionFont.SetColors(kFirstColor, kSecondColor);

    // A show can follow a show, and the earlier caption and panel would otherwise leak.
    DeleteCaption();
    // Zeroed first, so each field not written below reads as 0. The same holds for the control
    // record.
    uint8_t panelRecord[CUILayoutPanel::kRecordSize] = {};
    platform::WriteLE32(panelRecord + 0, 1);
    platform::WriteLE16(panelRecord + 4, static_cast<uint16_t>(kCaptionX));
    platform::WriteLE16(panelRecord + 6, static_cast<uint16_t>(kCaptionY));
    platform::WriteLE16(panelRecord + 8, static_cast<uint16_t>(kCaptionWidth));
    platform::WriteLE16(panelRecord + 10, static_cast<uint16_t>(kCaptionHeight));
    m_pPanel = new CUILayoutPanel(nullptr, panelRecord);

    uint8_t controlRecord[CUIControlCaption::kRecordSize] = {};
    platform::WriteLE16(controlRecord + 8, static_cast<uint16_t>(kCaptionWidth));
    platform::WriteLE16(controlRecord + 10, static_cast<uint16_t>(kCaptionHeight));
    platform::WriteLE32(controlRecord + 0x0E, kStrRefCaption);
    // The name has 7 letters in a field of 8 bytes, and the zeroed last byte ends it. It must name
    // the same font as m_cCaptionFont, because the caption wraps its text with this one and
    // DrawCaption measures with the other.
    std::memcpy(controlRecord + 0x12, "FONTDLG", 7);
    platform::WriteLE32(controlRecord + 0x1A, kFirstColor);
    platform::WriteLE32(controlRecord + 0x1E, kSecondColor);
    platform::WriteLE16(controlRecord + 0x22, static_cast<uint16_t>(kCaptionFlags));
    // The caption fetches and wraps its text itself.
    m_pCaption = new CUIControlCaption(m_pPanel, controlRecord);

    // A show that follows a show without a hide keeps the demands it holds.
    if (!m_bBackgroundDemanded)
        m_bBackgroundDemanded = DemandHeld(m_cBackground.GetResource());
    if (!m_bPictureDemanded)
        m_bPictureDemanded = DemandHeld(m_cPicture.GetResource());
    if (!m_bMessageFontDemanded)
        m_bMessageFontDemanded = DemandHeld(m_cMessageFont.GetResourceObject());
    if (!m_bCaptionFontDemanded)
        m_bCaptionFontDemanded = DemandHeld(m_cCaptionFont.GetResourceObject());

    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr) {
        CVtxCursor* pCursor = g_pKelvorDravek->m_pVtxCursor;
        pCursor->SetCursor(100, FALSE, -1);
        // Hide sets this back to TRUE along with cursor 0; the two blocks belong together.
        pCursor->m_bLoaded = FALSE;
        pCursor->UpdatePointer(pMode);
    }
    // Set last: from here on Update lets draws and a hide through.
    m_bShown = TRUE;
}

void CSwitchCDStatus::Hide(CDisplayMode* pMode)
{
    if (m_bBackgroundDemanded)
        m_cBackground.m_resource.Release();
    if (m_bPictureDemanded)
        m_cPicture.m_resource.Release();
    if (m_bMessageFontDemanded && m_cMessageFont.GetResourceObject() != nullptr)
        m_cMessageFont.GetResourceObject()->Release();
    if (m_bCaptionFontDemanded && m_cCaptionFont.GetResourceObject() != nullptr)
        m_cCaptionFont.GetResourceObject()->Release();
    // Cleared so that neither a second Hide nor the destructor releases the same demand again.
    m_bBackgroundDemanded = FALSE;
    m_bPictureDemanded = FALSE;
    m_bMessageFontDemanded = FALSE;
    m_bCaptionFontDemanded = FALSE;
    m_bShown = FALSE;
    DeleteCaption();

    CDravek* pFrame = g_pDravek;
    CEngineScreen* pScreen = pFrame->GetCurrentScreen();
    // Reads and clears the request in one atomic step, so a request set at the same moment is
    // either handled now or kept, not lost.
    if (m_bReactivate.exchange(0) != 0) {
        if (pScreen != nullptr)
            pScreen->OnActivate();
        pFrame->FlushInputState();
    }
    // Wait for the player to come back to the program; a frame that shuts
    // down meanwhile ends the wait.
    while (pFrame->m_inactive.load() && !pFrame->m_shuttingDown.load())
        Sleep(25);

    // While the progress status shows, the cursor stays as Show left it.
    if (!pFrame->m_progressStatus.m_showing && g_pKelvorDravek != nullptr &&
        g_pKelvorDravek->m_pVtxCursor != nullptr) {
        CVtxCursor* pCursor = g_pKelvorDravek->m_pVtxCursor;
        pCursor->SetCursor(0, FALSE, -1);
        pCursor->m_bLoaded = TRUE;
        pCursor->UpdatePointer(pMode);
    }
    // The cast gives null for a null screen and for any screen of another type, and both are
    // skipped. The game screen's panels are invalidated because the prompt was painted over them.
    if (CGameScreen* pGameScreen = dynamic_cast<CGameScreen*>(pScreen)) {
        if (CUIManager* pManager = pGameScreen->GetUIManager())
            pManager->InvalidateAll();
    }
}

void CSwitchCDStatus::Draw(CDisplayMode* pMode, int nDisc, const CString& sDrive)
{
    // Images go to surface 0 before it is locked; the text below is written straight into the
    // locked memory and needs its pointer and pitch.
    if (m_cBackground.GetResource() != nullptr)
        m_cBackground.RenderToSurface(0, 0, 0, kScreenRect, kScreenRect, 0, m_bBackgroundDemanded);
    if (m_cPicture.GetResource() != nullptr) {
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        m_cPicture.GetSize(nWidth, nHeight);
        const RECT rSource{0, 0, nWidth, nHeight};
        m_cPicture.RenderToSurface(0, kPictureX, kPictureY, rSource, kScreenRect, 0, m_bPictureDemanded);
    }

    DDSURFACEDESC desc;
    // DirectDraw demands dwSize in the descriptor, and the rest must not hold stray values.
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    RECT rLock = kScreenRect;
    const BOOL bLocked = pMode->LockSurface(0, &desc, &rLock);
    DK_ASSERT(bLocked);
    // Without the lock the text is left out and the record of the last draw stays unchanged, but
    // Update still goes on to present the images.
    if (!bLocked)
        return;

    CString sLine;
    // The casts are needed because Format takes variable arguments. The temporary from FetchText
    // lives until the whole statement ends, so its pointer stays valid during the call.
    sLine.Format("%s %01d", (LPCSTR)FetchText(kStrRefDiscLine), nDisc);
    DrawCentredLine(sLine, desc.lpSurface, desc.lPitch, kDiscLineY, kScreenRect);
    sLine.Format("%s %s", (LPCSTR)FetchText(kStrRefDriveLine), (LPCSTR)sDrive);
    DrawCentredLine(sLine, desc.lpSurface, desc.lPitch, kDriveLineY, kScreenRect);
    DrawCaption(desc.lpSurface, desc.lPitch, kScreenRect);
    pMode->UnlockSurface(0, desc.lpSurface);

    // Records what was last painted, after the surface is unlocked.
    ++m_nDrawCount;
    m_nDisc = nDisc;
    m_sDrive = sDrive;
}

void CSwitchCDStatus::DrawCentredLine(const CString& sText, void* pSurface, LONG nPitch, int y, const RECT& rClip)
{
    // Without the font the lines stay empty.
    if (m_cMessageFont.GetResourceObject() == nullptr)
        return;
    const int32_t nWidth = m_cMessageFont.GetStringWidth(sText, m_bMessageFontDemanded);
    // A negative width means the text could not be measured, so there is no place to draw it.
    if (nWidth < 0)
        return;
    // On a screen 640 wide, a line of 101 starts at 539 / 2 = 269.
    const int x = HalfRoundedDown(ScreenWidth - nWidth);
    m_cMessageFont.DrawText(sText, pSurface, nPitch, x, y, rClip, 0, 0, m_bMessageFontDemanded);
}

void CSwitchCDStatus::DrawCaption(void* pSurface, LONG nPitch, const RECT& rClip)
{
    if (m_pCaption == nullptr || m_pPanel == nullptr || m_cCaptionFont.GetResourceObject() == nullptr)
        return;
    const CUIControlCaption& caption = *m_pCaption;
    const BOOL bKeep = m_bCaptionFontDemanded;

    const RECT rCaption{m_pPanel->m_nX + caption.m_nX, m_pPanel->m_nY + caption.m_nY,
                        m_pPanel->m_nX + caption.m_nX + caption.GetWidth(),
                        m_pPanel->m_nY + caption.m_nY + caption.GetHeight()};
    RECT rText{0, 0, 0, 0};
    // With no overlap between caption and clip there is nothing to draw. Otherwise the text is
    // aligned within the overlap, not within the full caption.
    if (!IntersectRect(&rText, &rCaption, &rClip))
        return;

    const int32_t nLineHeight = m_cCaptionFont.GetLineHeight(bKeep);
    const int32_t nBaseline = m_cCaptionFont.GetBaseline(bKeep);
    const DWORD dwFlags = caption.m_wFlags;
    const int nLines = caption.m_nLineCount;
    // Uses the control's own line count, so the block's height matches the breaks it put into the
    // text.
    const int nBlockHeight = nLines * nLineHeight;

    // Centred when neither flag is set: 3 lines of 20 in an area 100 high start 20 below its top.
    int nTop;
    if (dwFlags & CAPTION_TOP)
        nTop = rText.top;
    else if (dwFlags & CAPTION_BOTTOM)
        nTop = rText.bottom - nBlockHeight;
    else
        nTop = rText.top + HalfRoundedDown((rText.bottom - rText.top) - nBlockHeight);

    const int nAreaWidth = rText.right - rText.left;
    int nIndex = 0;
    // The caption's text holds a line feed at every line break.
    const CString& sText = caption.m_sText;
    int nStart = 0;
    // The start becomes -1 after the last line. An empty text still passes once as an empty line,
    // and a text that ends in a line feed gets an empty last line.
    while (nStart >= 0 && nStart <= sText.GetLength()) {
        const int nEnd = sText.Find('\n', nStart);
        const CString sLine = nEnd >= 0 ? sText.Mid(nStart, nEnd - nStart) : sText.Mid(nStart);
        nStart = nEnd >= 0 ? nEnd + 1 : -1;
        const int32_t nWidth = m_cCaptionFont.GetStringWidth(sLine, bKeep);
        if (nWidth < 0)
            return;
        int x;
        // The first line and the later ones have different defaults: without flags the first is
        // centred and the rest start at the left. CAPTION_RIGHT works on both, CAPTION_LEFT just
        // on the first, and CAPTION_CENTER_LATER just on the rest.
        if (nIndex == 0) {
            if (dwFlags & CAPTION_LEFT)
                x = rText.left;
            else if (dwFlags & CAPTION_RIGHT)
                x = rText.right - nWidth;
            else
                x = rText.left + HalfRoundedDown(nAreaWidth - nWidth);
        } else {
            if (dwFlags & CAPTION_RIGHT)
                x = rText.right - nWidth;
            else if (dwFlags & CAPTION_CENTER_LATER)
                x = rText.left + HalfRoundedDown(nAreaWidth - nWidth);
            else
                x = rText.left;
        }
        // Keeps the beginning of a single line that is too wide in view. A text of 121 in an area
        // of 100 would start 11 left of the area, and is moved to its left edge.
        if (!(dwFlags & CAPTION_MULTILINE))
            x = std::max(x, static_cast<int>(rText.left));
        // The text is placed by its baseline: with top 40, line height 20 and baseline 15, the
        // second line goes to y 75.
        const int y = nTop + nIndex * nLineHeight + nBaseline;
        m_cCaptionFont.DrawText(sLine, pSurface, nPitch, x, y, rText, 0, 0, bKeep);
        ++nIndex;
        // Only a caption of several lines draws more than its first.
        if (!(dwFlags & CAPTION_MULTILINE))
            break;
    }
}

void CSwitchCDStatus::Present(CDisplayMode* pMode)
{
    LPDIRECTDRAWSURFACE pPrimary = pMode->GetSurface(1);
    LPDIRECTDRAWSURFACE pBack = pMode->GetSurface(0);
    if (pPrimary == nullptr || pBack == nullptr)
        return;
    // Full screen swaps the two surfaces with a flip; a window cannot flip, so there the back
    // surface is copied.
    if (CDisplayMode::IsFrameFullScreen()) {
        // ShouldRepeatSurfaceCall decides from the result whether to try again, and the bound
        // keeps a call that goes on failing from hanging the program.
        for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
            const HRESULT hr = pPrimary->Flip(nullptr, DDFLIP_WAIT);
            if (!pMode->ShouldRepeatSurfaceCall(hr))
                break;
        }
        return;
    }
    CDisplay* pDisplay = pMode->GetDisplay();
    if (pDisplay == nullptr)
        return;
    // In a window the primary surface is the whole desktop, so the copy must aim at the client
    // rectangle. An empty one is replaced by the screen rectangle.
    RECT rTarget = g_pDravek->m_clientRect;
    if (IsRectEmpty(&rTarget))
        rTarget = kScreenRect;
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        const HRESULT hr = pDisplay->m_softwareBlitter.Blt(pPrimary, &rTarget, pBack, &kScreenRect, DDBLT_WAIT, nullptr);
        if (!pMode->ShouldRepeatSurfaceCall(hr))
            break;
    }
}
