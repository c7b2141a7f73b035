/*
 * Builds the generation screen's controls from layout labels and passes their clicks, hovers and
 * repeats on to the screen, which does the real work. CreateLayoutControl picks the class; the
 * handlers then look the screen up afresh through Screen() and do nothing when it gives null. The
 * ability label and the picture draw themselves, both only after BeginRender agrees. The pop-up's
 * buttons work on the creature: they take a share hold, close the pop-up with it, end the hold
 * and, for a confirmed give-up, call the click handler of the main panel's cancel button.
 */
#include "charscreens/VtxScreenCreateCharControls.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "screen/VtxScreenCharacterData.h"
#include "video/DkVidBitmap.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

namespace createcharcontrols {

// Asserts that both the application object and its screen exist, yet still returns null if either
// is missing, so a caller has to test the result before using it.
CVtxScreenCreateChar* Screen()
{
    DK_ASSERT(g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenCreateChar != nullptr);
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenCreateChar : nullptr;
}

// Label ids and the first of the three further labels.
constexpr uint32_t kFurtherLabel = 8;
constexpr uint32_t kLastLabel = 10;
// The pop-up's buttons.
constexpr uint32_t kPopupYes = 1;
constexpr uint32_t kPopupNo = 2;

} // namespace createcharcontrols

// ---- The factory's builder ------------------------------------------------------------------

// Labels the control factory's table gives the generation screen's classes.
CUIControl* CVtxScreenCreateChar::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // A label outside 1 to 6 gives null, so a new control class needs its own case here before a
    // layout can name it.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonCharGenAccept>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonCharGenCancel>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonCharGenAbilityLabel>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonCharGenAbilityAdjust>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonCharGenPicture>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonCharGenPopup>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}

// ---- Accept and cancel ------------------------------------------------------------------------

CUIControlButtonCharGenAccept::CUIControlButtonCharGenAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(4192));
}

CUIControlButtonCharGenAccept::~CUIControlButtonCharGenAccept() = default;

void CUIControlButtonCharGenAccept::OnLButtonClick(int32_t x, int32_t y)
{
    if (CVtxScreenCreateChar* pScreen = createcharcontrols::Screen())
        pScreen->OnAcceptClick(x, y);
}

CUIControlButtonCharGenCancel::CUIControlButtonCharGenCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(4196));
}

CUIControlButtonCharGenCancel::~CUIControlButtonCharGenCancel() = default;

void CUIControlButtonCharGenCancel::OnLButtonClick(int32_t x, int32_t y)
{
    if (CVtxScreenCreateChar* pScreen = createcharcontrols::Screen())
        pScreen->OnCancelClick(x, y);
}

// ---- Labels ---------------------------------------------------------------------------------------

CUIControlButtonCharGenAbilityLabel::CUIControlButtonCharGenAbilityLabel(CUILayoutPanel* pPanel,
                                                                         const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
    // Only ids 8 to 10 get a text and colours here: label 9 takes string 5025 + (9 - 8) = 5026.
    // Labels 2 to 7 leave the constructor without a text from it.
    if (m_nID >= createcharcontrols::kFurtherLabel && m_nID <= createcharcontrols::kLastLabel) {
        SetText(CGameScreen::FetchString(kFirstFurtherText + (m_nID - createcharcontrols::kFurtherLabel)));
        m_font.SetColors(FontColorFirst, FontColorSecond);
    }
}

CUIControlButtonCharGenAbilityLabel::~CUIControlButtonCharGenAbilityLabel() = default;

void CUIControlButtonCharGenAbilityLabel::Render(BOOL bForce)
{
    // BeginRender decides whether this pass draws at all; a refusal must leave before the surface
    // is locked, since nothing would unlock it.
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    DK_ASSERT(pMode->GetSurfaceCount() > 0 && pMode->m_surfaces[0] != nullptr);
    DDSURFACEDESC desc;
    // From here on the surface is locked, so every path has to reach UnlockSurface at the end.
    // That is why the text and font tests below nest instead of returning early.
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    DK_ASSERT(desc.lpSurface != nullptr);
    if (!m_sText.IsEmpty() && desc.lpSurface != nullptr) {
        CBamResource* pFont = m_font.GetResourceObject();
        if (pFont != nullptr && pFont->Demand() != nullptr) {
            DWORD dwFlags = 0;
            // Pressed wins over disabled: a pressed label is drawn grey and its tint is not set,
            // whatever m_bEnabled says.
            if (m_bPressed) {
                dwFlags = DrawFlagGrey;
            } else if (!m_bEnabled) {
                m_font.m_imageState.SetTintColor(kDisabledTextTint);
                dwFlags = DrawFlagTint;
            }
            // The clip rectangle starts at 0, 0 because the text positions below are also counted
            // from the control's own corner and not from the screen's.
            const RECT rClip{0, 0, GetWidth(), GetHeight()};
            const int32_t nLineHeight = m_font.GetLineHeight(TRUE);
            const int32_t nPitch = m_font.GetBaseline(TRUE);
            // One line more than there are newlines, so "a\nb" counts as 2 and a text without a
            // newline as 1.
            int32_t nLines = 1;
            for (int i = 0; i < m_sText.GetLength(); ++i)
                nLines += m_sText[i] == '\n' ? 1 : 0;
            // A text offset of -1 means that none was set and counts as 0; other values shift the
            // centred text.
            const int32_t nOffsetX = m_nTextX != -1 ? m_nTextX : 0;
            const int32_t nOffsetY = m_nTextY != -1 ? m_nTextY : 0;
            // Centred as the push buttons centre their text, so that labels
            // and buttons of one height line up.
            int32_t y = nOffsetY + ((GetHeight() - 1) >> 1) - (((nLines - 1) * nPitch + nLineHeight) >> 1);
            int nStart = 0;
            // The test is <= so that the part after a last newline is also handled, even when
            // empty, which keeps the lines drawn equal to nLines. For "a\nb" (length 3) nStart
            // runs 0, 2, 4 and the loop ends.
            while (nStart <= m_sText.GetLength()) {
                int nEnd = m_sText.Find('\n', nStart);
                if (nEnd < 0)
                    nEnd = m_sText.GetLength();
                const CString sLine = m_sText.Mid(nStart, nEnd - nStart);
                const int32_t nWidth = std::max<int32_t>(m_font.GetStringWidth(sLine, TRUE), 0);
                const int32_t x = nOffsetX + ((GetWidth() - 1) >> 1) - (nWidth >> 1);
                // y is the top of the line, while DrawText is given a point one line height lower.
                m_font.DrawText(sLine, desc.lpSurface, desc.lPitch, x, y + nLineHeight, rClip, dwFlags, -1, TRUE);
                y += nPitch;
                nStart = nEnd + 1;
            }
        }
        if (pFont != nullptr)
            pFont->Release();
    }
    // Stands outside the text test so that a label with an empty text unlocks the surface as well.
    pMode->UnlockSurface(0, desc.lpSurface);
}

void CUIControlButtonCharGenAbilityLabel::OnHover()
{
    if (CVtxScreenCreateChar* pScreen = createcharcontrols::Screen())
        pScreen->ShowAbilityHelp(m_nID, TRUE);
}

// ---- Raise and lower -------------------------------------------------------------------------

CUIControlButtonCharGenAbilityAdjust::CUIControlButtonCharGenAbilityAdjust(CUILayoutPanel* pPanel,
                                                                           const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

CUIControlButtonCharGenAbilityAdjust::~CUIControlButtonCharGenAbilityAdjust() = default;

void CUIControlButtonCharGenAbilityAdjust::OnLButtonDown(int32_t x, int32_t y)
{
    // The base handler runs first, so the help asked for afterwards is built from the value as the
    // press left it.
    CUIControlRepeatButton::OnLButtonDown(x, y);
    if (CVtxScreenCreateChar* pScreen = createcharcontrols::Screen())
        pScreen->ShowAbilityHelp(m_nID, FALSE);
}

void CUIControlButtonCharGenAbilityAdjust::OnHeld()
{
    if (CVtxScreenCreateChar* pScreen = createcharcontrols::Screen())
        pScreen->AdjustAbility(m_nID, m_pPanel);
}

// ---- Picture -----------------------------------------------------------------------------------

CUIControlButtonCharGenPicture::CUIControlButtonCharGenPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
}

CUIControlButtonCharGenPicture::~CUIControlButtonCharGenPicture() = default;

void CUIControlButtonCharGenPicture::SetPicture(const CResourceName& cName)
{
    // Setting the same name again returns early and so causes no redraw.
    if (m_picture == cName)
        return;
    m_picture = cName;
    Invalidate();
}

void CUIControlButtonCharGenPicture::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    if (m_picture.IsEmpty())
        return;
    const RECT rScreen = GetScreenRect();
    // The bitmap object lives for one draw only. The control's rectangle gives both the position
    // and the clip, so a larger bitmap is cut at the control's edge.
    CBitmapImage cBitmap(m_picture);
    cBitmap.RenderToSurface(0, rScreen.left, rScreen.top, rScreen, 0, FALSE);
}

void CUIControlButtonCharGenPicture::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}

// ---- Pop-up buttons ---------------------------------------------------------------------------

CUIControlButtonCharGenPopup::CUIControlButtonCharGenPopup(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    m_font.SetColors(FontColorFirst, FontColorSecond);
}

CUIControlButtonCharGenPopup::~CUIControlButtonCharGenPopup() = default;

void CUIControlButtonCharGenPopup::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenCreateChar* pScreen = createcharcontrols::Screen();
    CVtxGame& game = RequiredGame();
    if (pScreen == nullptr)
        return;
    const int32_t nId = pScreen->m_characterId;
    CGameObject* pObject = nullptr;
    // Without kDone there is no hold to give back, hence the plain return. Once past this point
    // the hold has to be released exactly once, which happens after the switch.
    if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return;
    // The cast is unchecked and relies on m_characterId naming a creature in the registry.
    CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
    BOOL bGiveUp = FALSE;
    switch (pScreen->m_popupKind) {
    // A notice reacts to button 2 only; button 1 falls through to the release without closing
    // anything.
    case CVtxScreenCreateChar::PopupNotice:
        if (m_nID == createcharcontrols::kPopupNo)
            pScreen->ClosePopup(pCreature);
        break;
    case CVtxScreenCreateChar::PopupConfirm:
        if (m_nID == createcharcontrols::kPopupYes || m_nID == createcharcontrols::kPopupNo)
            pScreen->ClosePopup(pCreature);
        // Only noted here, because giving up has to wait until the share hold has ended.
        bGiveUp = m_nID == createcharcontrols::kPopupYes;
        break;
    default:
        break;
    }
    // Giving the character up deletes the creature: the hold ends first.
    game.m_objectRegistry.ReleaseShareFast(nId);
    if (!bGiveUp)
        return;
    CUILayoutPanel* pMain = pScreen->m_manager.GetPanel(CVtxScreenCreateChar::PanelMain);
    DK_ASSERT(pMain != nullptr);
    // The give-up takes the same route as a click on cancel, with the point -1, -1 marking it as
    // already confirmed. A layout whose cancel control is missing or of another class only raises
    // the assertion.
    auto* pCancel = pMain != nullptr ? dynamic_cast<CUIControlButtonCharGenCancel*>(
                                           pMain->GetControl(CVtxScreenCreateChar::ControlCancel))
                                     : nullptr;
    DK_ASSERT(pCancel != nullptr);
    if (pCancel != nullptr)
        pCancel->OnLButtonClick(-1, -1);
}
