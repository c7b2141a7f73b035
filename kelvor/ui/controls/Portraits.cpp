// Shared panel 1: the six party portraits (ids 0 to 5) and their hit-point
// bars (ids 6 to 11). A portrait's party slot is its control id.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "charscreens/VtxScreenInventory.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr BYTE kLeft = CUIControlPushButton::MouseLeft;
// Creature-file offset of the current hit points (16-bit).
constexpr int kHitPointsAt = 0x024;
// The game's pointer modes while a portrait is pressed and while dragged.
constexpr uint8_t kPointerNormal = 4;
constexpr uint8_t kPointerDragging = 14;

// Before the application object exists the tick reads as 0, and IsPortraitRefreshTick then passes
// the ids whose bit 1 is clear.
DWORD TickCount()
{
    return g_pDravek != nullptr ? g_pDravek->m_tickCount.load() : 0;
}

// Runs fn on the creature of the party slot under a share of the game tick;
// false when the slot is empty or the share is refused.
template <class Fn> BOOL WithSlotMember(uint32_t nSlot, Fn fn)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || static_cast<int32_t>(nSlot) >= pGame->m_partyCount)
        return FALSE;
    // An id of -1 marks a slot without a creature. GetShare returns 0 on success, so any other
    // result means that no share is held and none may be released.
    const int32_t nId = pGame->GetCharacterId(static_cast<int16_t>(nSlot));
    CGameObject* pObject = nullptr;
    if (nId == -1 || pGame->m_objectRegistry.GetShare(nId, 0, &pObject, INFINITE) != 0)
        return FALSE;
    // The object may be something other than a sprite. The cast then gives null, fn is skipped and
    // the result is FALSE, but the share taken above is still given back below.
    CGameSprite* pSprite = dynamic_cast<CGameSprite*>(pObject);
    if (pSprite != nullptr)
        fn(*pSprite);
    pGame->m_objectRegistry.ReleaseShare(nId, 0, INFINITE);
    return pSprite != nullptr;
}

} // namespace

// Compares bit 1 of the tick with bit 1 of the id, so a control gets two ticks in a row out of
// four. Id 5 (binary 101) has the bit clear and passes on ticks 0 and 1, 4 and 5; bar id 6 (binary
// 110) passes on ticks 2 and 3, 6 and 7.
BOOL IsPortraitRefreshTick(DWORD nTick, uint32_t nControlId)
{
    return (nTick & 2) == (nControlId & 2);
}

// ---- Tracking button -----------------------------------------------------------------------------

CUIControlTrackingButton::CUIControlTrackingButton(CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                   BYTE nMouseButtons)
    : CUIControlPushButton(pPanel, pRecord, nMouseButtons, FALSE)
{
    EnableMouseTracking();
}

// The portrait refresh rides on the tooltip update, which the constructor's EnableMouseTracking
// call is there to bring about. Half of the calls do the base work only.
void CUIControlTrackingButton::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
    // The portraits take turns: ids 0, 1, 4, 5 on one pair of ticks, 2 and 3
    // on the other.
    if (!m_bVisible || !IsPortraitRefreshTick(TickCount(), m_nID))
        return;
    // Stays FALSE when WithSlotMember finds nobody in the slot, so an empty slot causes no redraw.
    BOOL bChanged = FALSE;
    WithSlotMember(m_nID, [&](CGameSprite& sprite) { bChanged = sprite.UpdatePortrait(); });
    if (bChanged) {
        ++m_nPortraitRedraws;
        Invalidate();
    }
}

void CUIControlTrackingButton::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

// Shows the member's overhead text in place of an ordinary tooltip. The cursor records this button
// as the tooltip's owner only if the slot had a member to show.
BOOL CUIControlTrackingButton::ShowTooltip()
{
    const BOOL bShown = WithSlotMember(m_nID, [&](CGameSprite& sprite) {
        sprite.ShowOverheadText(static_cast<int32_t>(m_nID));
    });
    if (bShown && g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->m_pTooltipOwner = this;
    return bShown;
}

// ---- World portrait ------------------------------------------------------------------------------

CUIControlPortraitButton::CUIControlPortraitButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTrackingButton(pPanel, pRecord, kLeft), m_bDraggedOut(0)
{
}

// Acts only when the cursor crosses the edge of the portrait; moves that stay inside or outside
// change nothing. Unlike the push button's version it plays no sound, and it keeps the game's
// pointer mode in step with the drag.
void CUIControlPortraitButton::OnMouseMove(int32_t x, int32_t y)
{
    CVtxGame* pGame = Game();
    if (!m_bVisible || pGame == nullptr)
        return;
    const BOOL bOver = IsOver(POINT{x, y});
    if (bOver && !m_bPressed) {
        m_bDraggedOut = 0;
        pGame->areaPointer = kPointerNormal;
        m_cellImage.SetFrame(static_cast<int16_t>(m_nPressedFrame));
        m_bPressed = 1;
        // Set directly, not through Invalidate, so the redraw is asked for even while the button
        // is inactive.
        m_nRedrawCountdown.store(2);
    } else if (!bOver && m_bPressed) {
        CUIManager* pManager = m_pPanel->m_pManager;
        // Leaving the portrait counts as a drag only while this button holds the capture with kind
        // 0. Without that the cursor has merely passed over, and only the pressed look is undone.
        if (pManager != nullptr && pManager->GetCaptureControl() == this && pManager->m_nCaptureKind == 0) {
            m_bDraggedOut = 1;
            pGame->areaPointer = kPointerDragging;
        }
        m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
        m_bPressed = 0;
        m_nRedrawCountdown.store(2);
    }
}

// Ends the press or drag first: flag, pointer, frame and capture are all reset before the click or
// the drop is handled, so neither handler runs with the drag still in force. A release over the
// portrait is a click, one elsewhere in the panel is a drop.
void CUIControlPortraitButton::OnLButtonUp(int32_t x, int32_t y)
{
    CVtxGame* pGame = Game();
    m_bDraggedOut = 0;
    if (pGame != nullptr)
        pGame->areaPointer = kPointerNormal;
    m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
    m_bPressed = 0;
    m_nRedrawCountdown.store(2);
    if (m_pPanel->m_pManager != nullptr && m_pPanel->m_pManager->GetCaptureControl() == this)
        m_pPanel->m_pManager->ReleaseCapture();
    if (IsOver(POINT{x, y})) {
        OnLButtonClick(x, y);
        return;
    }
    // The last column and row still belong to the panel, hence the inclusive tests. A release
    // outside the panel moves nobody.
    if (m_pPanel->m_bEnabled && x >= 0 && y >= 0 && x <= m_pPanel->m_nLastColumn && y <= m_pPanel->m_nLastRow)
        DropOn(x, y);
}

// Finds the portrait under the cursor and trades places with it. Only ids below the party count
// are searched, so a drop on an empty slot or on a hit-point bar does nothing.
void CUIControlPortraitButton::DropOn(int32_t x, int32_t y)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CUIControl* pOther = nullptr;
    for (int32_t nId = 0; nId < pGame->m_partyCount && pOther == nullptr; ++nId) {
        if (static_cast<uint32_t>(nId) == m_nID)
            continue;
        CUIControl* pControl = m_pPanel->GetControl(static_cast<uint32_t>(nId));
        if (pControl != nullptr && pControl->IsOver(POINT{x, y}))
            pOther = pControl;
    }
    if (pOther == nullptr)
        return;
    // Slot 0 takes part in no swap, whether it is the portrait dragged or the one dropped on.
    if (m_nID != 0 && pOther->m_nID != 0) {
        pGame->SwapPartyPositions(static_cast<int16_t>(m_nID), static_cast<int16_t>(pOther->m_nID));
        // The selection group is sorted again because the swap has just changed the party order it
        // follows.
        pGame->GetSelectionGroup()->SortByParty();
        // Only the other portrait needs this call; OnLButtonUp has already set this one's redraw
        // countdown.
        pOther->Invalidate();
        return;
    }
    // The first slot stays where it is.
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld;
    if (pWorld == nullptr)
        return;
    CString sName;
    // The name stays empty if slot 0 cannot be read, and the message is shown all the same.
    WithSlotMember(0, [&](CGameSprite& sprite) { sName = sprite.GetName(); });
    pWorld->DisplayDialogText(sName, CGameScreen::FetchString(28080), 0xFFFFFF, 0xFFFFFF, -1, 0);
}

void CUIControlPortraitButton::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxGame* pGame = Game())
        pGame->SelectCharacterByPortrait(static_cast<int16_t>(m_nID), 1);
}

void CUIControlPortraitButton::OnLButtonDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxGame* pGame = Game())
        pGame->CenterViewOnCharacter(static_cast<int16_t>(m_nID));
}

void CUIControlPortraitButton::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr || g_pKelvorDravek->m_pScreenInventory == nullptr)
        return;
    pWorld->SelectScreen(g_pKelvorDravek->m_pScreenInventory);
    // Asked for after SelectScreen, so that the member is chosen on the screen that is current by
    // then.
    if (CGameScreen* pScreen = CurrentGameScreen())
        pScreen->SelectPartyMember(static_cast<int32_t>(m_nID));
}

void CUIControlPortraitButton::Render(BOOL bForce)
{
    // The test is made before the base call because the base lowers the countdown. On the last
    // pass it goes from 1 to 0, and a test made afterwards would leave out the highlight.
    if (!(m_bActive || m_bInactiveRender) || !(m_nRedrawCountdown.load() > 0 || bForce))
        return;
    CUIControlPushButton::Render(bForce);
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // The highlight is placed in screen coordinates, so the panel's origin is added to the
    // button's own position. It comes after the button image and therefore lies on top of it.
    const POINT ptScreen{m_pPanel->m_nX + m_nX, m_pPanel->m_nY + m_nY};
    pGame->DrawPortraitHighlight(static_cast<int16_t>(m_nID), ptScreen, m_bPressed, m_bDraggedOut, 1);
}

// ---- Hit-point bar -------------------------------------------------------------------------------

CUIControlHitPointBar::CUIControlHitPointBar(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, kLeft, FALSE), m_nFullWidth(0), m_nFilledWidth(0),
      m_barImage(CResourceName("FILLBAR")), m_nSlotMask(0), m_nCurrent(0), m_nMaximum(0), m_nColorStep(0),
      m_nIndex(static_cast<int32_t>(m_nID) - 6)
{
    // One bit for each party slot: id 6 has index 0 and mask 1, id 11 has index 5 and mask 32. An
    // index outside 0 to 31 gets mask 0, which matches no setting, so such a control shows numbers
    // and not a bar.
    m_nSlotMask = m_nIndex >= 0 && m_nIndex < 32 ? (1 << m_nIndex) : 0;
    SIZE size{0, 0};
    m_barImage.SetSequence(0);
    m_barImage.SetFrame(0);
    if (m_barImage.GetResourceObject() != nullptr && m_barImage.GetFrameSize(size, FALSE))
        m_nFullWidth = static_cast<uint8_t>(std::clamp<LONG>(size.cx, 0, 255));
    // The bar counts as full until the first SetHitPoints call.
    m_nFilledWidth = m_nFullWidth;
    // A bar of width 0 gets a colour step of 0, not a division by zero.
    m_nColorStep = m_nFullWidth != 0 ? static_cast<int16_t>(510 / m_nFullWidth) : 0;
    m_cellImage.SetResource(CResourceName("WMCHRH"));
    m_cellImage.SetSequence(0);
    m_cellImage.SetFrame(0);
    EnableMouseTracking();
}

// Turns hit points into a bar width and, when the bar is switched off, into a coloured text. With
// a full width of 50, 30 of 40 points give 50 * 30 / 40 = 37 pixels.
void CUIControlHitPointBar::SetHitPoints(int32_t nCurrent, int32_t nMaximum)
{
    m_nMaximum = static_cast<int16_t>(nMaximum);
    m_nCurrent = static_cast<int16_t>(std::max(nCurrent, 0));
    // No maximum gives an empty bar; above the maximum the bar is full.
    int32_t nFilled = 0;
    // The multiplication has to come first: in integers 30 / 40 is 0, and the bar would be empty
    // below the maximum.
    if (m_nMaximum > 0)
        nFilled = m_nFullWidth * static_cast<int32_t>(m_nCurrent) / m_nMaximum;
    m_nFilledWidth = static_cast<uint8_t>(std::clamp<int32_t>(nFilled, 0, m_nFullWidth));
    CVtxGame* pGame = Game();
    const BOOL bShowBar = pGame != nullptr && (pGame->m_options.m_healthBarSettings & m_nSlotMask) != 0;
    if (!bShowBar) {
        char szText[32];
        std::snprintf(szText, sizeof szText, "%d / %d", m_nCurrent, m_nMaximum);
        SetText(CString(szText));
        // The colour runs from green through yellow to red. At a full width of 51 the step is 10:
        // with 51 filled red is 0 and green 255, with 25 filled red is 255 and green 250, with 10
        // filled red is 255 and green 100. The cap keeps each value within its byte.
        const int32_t nRed = std::min((m_nFullWidth - m_nFilledWidth) * m_nColorStep, 255);
        const int32_t nGreen = std::min(m_nFilledWidth * m_nColorStep, 255);
        // A COLORREF holds red in the lowest byte and green in the next one.
        m_rgbText = static_cast<COLORREF>(nRed | (nGreen << 8));
        m_font.SetColors(m_rgbText, 0);
    }
    Invalidate();
}

void CUIControlHitPointBar::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
    // The negative index is turned away here, before it is cast to an unsigned slot number below.
    if (!m_bVisible || !IsPortraitRefreshTick(TickCount(), m_nID) || m_nIndex < 0)
        return;
    int32_t nCurrent = 0;
    int32_t nMaximum = 0;
    const BOOL bRead = WithSlotMember(static_cast<uint32_t>(m_nIndex), [&](CGameSprite& sprite) {
        // The file offset is rebased to the start of m_baseStats. The cast to 16 signed bits lets
        // a value such as 0xFFFE read as -2, which SetHitPoints then counts as 0.
        nCurrent = static_cast<int16_t>(
            platform::ReadLE16(sprite.m_baseStats + (kHitPointsAt - CGameSprite::BASE_STATS_OFFSET)));
        nMaximum = sprite.GetDerivedStats().m_maxHitPoints;
    });
    if (bRead)
        SetHitPoints(nCurrent, nMaximum);
}

void CUIControlHitPointBar::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = CUIControlPushButton::GetScreenMode();
    if (pMode == nullptr)
        return;
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    const RECT rClip{0, 0, GetWidth(), GetHeight()};
    DrawCellFrame(m_cellImage, desc.lpSurface, desc.lPitch, 0, 0, rClip,
                  m_bGreyscale ? static_cast<DWORD>(DrawFlagGrey) : 0u);
    CVtxGame* pGame = Game();
    if (pGame != nullptr && (pGame->m_options.m_healthBarSettings & m_nSlotMask) != 0) {
        const int32_t nOffset = m_bPressed ? 6 : 4;
        // The image is the full bar; the right edge of the clip cuts it to the filled width. With
        // 37 filled it shows columns 4 to 40, or 6 to 42 while pressed, and it is never let past
        // the control's own edge.
        const RECT rBar{nOffset, nOffset, std::min<LONG>(nOffset + m_nFilledWidth, rClip.right),
                        std::min<LONG>(nOffset + 8, rClip.bottom)};
        DrawCellFrame(m_barImage, desc.lpSurface, desc.lPitch, nOffset, nOffset, rBar, 0);
    } else if (!m_sText.IsEmpty()) {
        RenderText(desc.lpSurface, desc.lPitch, rClip);
    }
    pMode->UnlockSurface(0, desc.lpSurface);
}

void CUIControlHitPointBar::ToggleDisplay()
{
    // The exclusive or flips this slot's bit and leaves the other bars alone: settings 5 with mask
    // 4 become 1.
    if (CVtxGame* pGame = Game())
        pGame->m_options.m_healthBarSettings = static_cast<uint8_t>(pGame->m_options.m_healthBarSettings ^ m_nSlotMask);
    Invalidate();
}

void CUIControlHitPointBar::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    ToggleDisplay();
}

void CUIControlHitPointBar::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    ToggleDisplay();
}
