// The inventory screen's pop-up and portrait controls, and the default
// portrait of the shared panel.
//
// Clicks arrive on the timer thread, drawing on the main thread. The controls
// that change the screen's pop-ups from a click hold the panel manager's lock
// (recursive), which the manager's drawing takes too.
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CIcon.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"

#include <climits>
#include <cstdlib>

namespace inventorycontrols {

// Talk-table texts of the fixed buttons.
constexpr DWORD kCancelText = 4196;
constexpr DWORD kDoneText = 28641;
// Shown when the item a pop-up works on has left its slot.
constexpr DWORD kItemGoneText = 4257;

// Controls of the pop-ups.
constexpr uint32_t kSplitMore = 3;
constexpr uint32_t kSplitFewer = 4;
// These two ids tell the browse buttons apart: 13 steps back and 14 steps forward.
constexpr uint32_t kInfoPrevious = 13;
constexpr uint32_t kInfoNext = 14;
// Buttons 1 to 3 stand for ability choices 0 to 2; GetAbilityIndex does the subtraction.
constexpr uint32_t kFirstAbilityButton = 1;
constexpr uint32_t kLastAbilityButton = 3;

// The integer at the start of a text as "%d" reads it (leading blanks, a
// sign, digits); false when there is none. Values beyond 32 bits saturate.
bool ReadTypedInteger(const CString& sText, int32_t& nValue)
{
    const char* szText = static_cast<const char*>(sText);
    if (szText == nullptr)
        return false;
    char* pEnd = nullptr;
    // Trailing characters are ignored, so " 12abc" reads as 12. With "abc" the end pointer stays
    // at the start, the result is false and nValue is left untouched.
    const long nRead = std::strtol(szText, &pEnd, 10);
    if (pEnd == szText)
        return false;
    // These bounds matter where long is wider than 32 bits. Where it is 32 bits wide, strtol has
    // already clamped the value and neither test can be true.
    if (nRead > INT_MAX)
        nValue = INT_MAX;
    else if (nRead < INT_MIN)
        nValue = INT_MIN;
    else
        nValue = static_cast<int32_t>(nRead);
    return true;
}

// The panel manager of a control's panel, or null.
CUIManager* ManagerOf(CUIControl& control)
{
    // Click handlers must test the result before locking, as the lock is a member of the manager.
    return control.m_pPanel != nullptr ? control.m_pPanel->m_pManager : nullptr;
}

} // namespace inventorycontrols

// ---- CUIControlButtonPortrait ----

CUIControlButtonPortrait::CUIControlButtonPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons)
    : CUIControlTrackingButton(pPanel, pRecord, nMouseButtons)
{
}

void CUIControlButtonPortrait::UpdateTooltip(BOOL bOver)
{
    CUIControlTrackingButton::UpdateTooltip(bOver);
}

void CUIControlButtonPortrait::HideTooltip()
{
    CUIControlTrackingButton::HideTooltip();
}

BOOL CUIControlButtonPortrait::ShowTooltip()
{
    return CUIControlTrackingButton::ShowTooltip();
}

void CUIControlButtonPortrait::Render(BOOL bForce)
{
    // Draws when the control is active, or may render while inactive, and a redraw is due or
    // forced. Testing this ahead of the base drawing keeps the portrait and its highlight
    // together: either both are drawn or neither.
    if (!(m_bActive || m_bInactiveRender) || !(m_nRedrawCountdown.load() > 0 || bForce))
        return;
    CUIControlTrackingButton::Render(bForce);
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // A control's position is relative to its panel: a panel at (100, 40) with a control at (5, 6)
    // gives the screen point (105, 46).
    const POINT ptScreen{m_pPanel->m_nX + m_nX, m_pPanel->m_nY + m_nY};
    pGame->DrawPortraitHighlight(static_cast<int16_t>(m_nID), ptScreen, m_bPressed, 0, 0);
}

void CUIControlButtonPortrait::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The control id serves directly as the party index, so the portraits must keep the ids 0 to
    // 5.
    if (CGameScreen* pScreen = CurrentGameScreen())
        pScreen->SelectPartyMember(static_cast<int32_t>(m_nID));
}

// Only the area map screen fills the hook; on every other screen it is the
// base's empty one, so it is called there alone.
void CUIControlButtonPortrait::OnLButtonDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
    CGameScreen* pScreen = CurrentGameScreen();
    if (pScreen == nullptr || g_pKelvorDravek == nullptr || pScreen != g_pKelvorDravek->m_pScreenMap)
        return;
    pScreen->SpareHook(pScreen->GetSelectedMember(), 0);
}

// Back to the world screen, centred on this member.
void CUIControlButtonPortrait::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // All three objects are fetched and tested before anything changes, so a missing one leaves
    // the current screen and selection as they are.
    CGameScreen* pScreen = CurrentGameScreen();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pWorld == nullptr || pGame == nullptr)
        return;
    // The world screen first takes over the member selected on the screen being left; the clicked
    // portrait is then selected through the game object.
    pWorld->SelectPartyMember(pScreen->GetSelectedMember());
    pGame->SelectCharacterByPortrait(static_cast<int16_t>(m_nID), 1);
    pGame->CenterViewOnCharacter(static_cast<int16_t>(m_nID));
    // The switch comes last, so the world screen already has its selection and view when it is
    // asked for.
    pScreen->SelectScreen(pWorld);
}

// ---- CUIControlButtonInventoryPortrait ----

CUIControlButtonInventoryPortrait::CUIControlButtonInventoryPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonPortrait(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight)
{
    EnableMouseTracking();
}

// The drop highlight follows the pointer while an item is carried.
void CUIControlButtonInventoryPortrait::UpdateTooltip(BOOL bOver)
{
    CUIControlButtonPortrait::UpdateTooltip(bOver);
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    // Starts as off, so dropping the item, disabling the panel or deactivating the control clears
    // a highlight left from an earlier call.
    BOOL bOn = FALSE;
    if (pScreen != nullptr && (m_bActive || m_bInactiveRender) && m_pPanel != nullptr && m_pPanel->m_bEnabled
        && pScreen->m_pCursorItem != nullptr) {
        // The stored pointer position is in screen coordinates while IsOver is given panel
        // coordinates: a pointer at (130, 50) over a panel at (100, 40) becomes (30, 10). The
        // highlight follows this test rather than bOver.
        const POINT pt{pScreen->m_lastMousePoint.x - m_pPanel->m_nX, pScreen->m_lastMousePoint.y - m_pPanel->m_nY};
        bOn = IsOver(pt);
    }
    SetDropHighlight(bOn);
}

void CUIControlButtonInventoryPortrait::Render(BOOL bForce)
{
    if (!(m_bActive || m_bInactiveRender) || !(m_nRedrawCountdown.load() > 0 || bForce))
        return;
    // Calls the tracking button directly and skips CUIControlButtonPortrait::Render, which would
    // draw the highlight once with both drop flags at zero before this method draws it with its
    // own.
    CUIControlTrackingButton::Render(bForce);
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const POINT ptScreen{m_pPanel->m_nX + m_nX, m_pPanel->m_nY + m_nY};
    // The drop highlight is passed as -1 or 0, and the same value goes into both last arguments.
    const BOOL bFlag = m_bDropHighlight ? -1 : 0;
    pGame->DrawPortraitHighlight(static_cast<int16_t>(m_nID), ptScreen, m_bPressed, bFlag, bFlag);
}

// With an item on the cursor the click hands it over and selects nobody.
void CUIControlButtonInventoryPortrait::OnLButtonClick(int32_t x, int32_t y)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    if (pScreen != nullptr && pScreen->m_pCursorItem != nullptr) {
        // The result is not looked at. If the member refuses the item and it stays on the cursor,
        // the second click of a double click tries to give it again.
        pScreen->GiveCursorItemToMember(static_cast<int32_t>(m_nID), TRUE);
        m_bGave = TRUE;
        return;
    }
    CUIControlButtonPortrait::OnLButtonClick(x, y);
    // Cleared after an ordinary click, so that the next double click goes to the base class and
    // not through the hand-over path.
    m_bGave = FALSE;
}

// After a hand-over the second click of a double click is one more click,
// so that a double click gives and then selects.
void CUIControlButtonInventoryPortrait::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    // Traced: the first click gives the item and sets the flag; the second arrives here and runs
    // the click again. If the cursor is empty by then, that click selects the member and clears
    // the flag.
    if (m_bGave) {
        OnLButtonClick(x, y);
        return;
    }
    CUIControlButtonPortrait::OnLButtonDoubleClick(x, y);
}

void CUIControlButtonInventoryPortrait::SetDropHighlight(BOOL bOn)
{
    // Any nonzero value becomes TRUE, so the comparison with the stored value cannot mistake two
    // different "on" values for a change.
    const BOOL bValue = bOn ? TRUE : FALSE;
    if (m_bDropHighlight == bValue)
        return;
    m_bDropHighlight = bValue;
    // Reached only when the state flips, so repeated tooltip updates over the same portrait cause
    // no redraw.
    Invalidate();
}

// ---- CUIControlButtonInventorySplitIcon ----

CUIControlButtonInventorySplitIcon::CUIControlButtonInventorySplitIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventorySplitIcon::Render(BOOL bForce)
{
    // BeginRender comes first in the condition, so it runs even when there is no icon to draw.
    if (!BeginRender(bForce) || m_icon.IsEmpty())
        return;
    CCellImage cIcon(m_icon);
    // The macro reports and does not return by itself, so the test after it is still needed to
    // stop the drawing.
    INVENTORY_ASSERT(cIcon.GetResourceObject() != nullptr, "CUIControlButtonInventorySplitIcon::Render: no icon");
    if (cIcon.GetResourceObject() == nullptr)
        return;
    CIcon::RenderIcon(GetScreenRect(), m_icon, 0, 0, 0, 0);
}

void CUIControlButtonInventorySplitIcon::SetIcon(const CResourceName& icon)
{
    // The same name again asks for no redraw, so a panel refresh may call this freely.
    if (m_icon == icon)
        return;
    m_icon = icon;
    Invalidate();
}

// ---- CUIControlButtonInventorySplitCancel ----

CUIControlButtonInventorySplitCancel::CUIControlButtonInventorySplitCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(inventorycontrols::kCancelText));
}

void CUIControlButtonInventorySplitCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenInventory* pScreen = GetInventoryScreen())
        pScreen->OnPopupCancel();
}

// ---- CUIControlButtonInventorySplitDone ----

CUIControlButtonInventorySplitDone::CUIControlButtonInventorySplitDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(inventorycontrols::kDoneText));
}

void CUIControlButtonInventorySplitDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenInventory* pScreen = GetInventoryScreen())
        pScreen->OnPopupConfirm();
}

// ---- CUIControlButtonInventorySplitStep ----

CUIControlButtonInventorySplitStep::CUIControlButtonInventorySplitStep(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

// Runs at the press and again while held. A stack that has left its slot
// (the ground pile changed, say) ends the split.
void CUIControlButtonInventorySplitStep::OnHeld()
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    if (pScreen == nullptr)
        return;
    uint16_t nCount = 0;
    // The slot is looked up anew at every step, because the item can vanish while the button is
    // held. The count is not used here; a null item is what ends the split.
    if (pScreen->GetControlItem(pScreen->m_popupSlot, &nCount) != nullptr) {
        if (m_nID == inventorycontrols::kSplitMore)
            pScreen->IncreaseSplitCount();
        else if (m_nID == inventorycontrols::kSplitFewer)
            pScreen->DecreaseSplitCount();
        else
            INVENTORY_ASSERT(false, "CUIControlButtonInventorySplitStep::OnHeld: bad control");
        // The item is still there, so the pop-up stays open and the hold goes on.
        return;
    }
    CUIManager* pManager = inventorycontrols::ManagerOf(*this);
    if (pManager == nullptr)
        return;
    // Held until the function returns, so the drawing cannot run between the release of the
    // button, the closing of the pop-up and the message.
    CSingleLock lock(&pManager->m_critSect, TRUE);
    // Releases the button before its panel is closed, so that it is not left pressed on a pop-up
    // that is gone.
    OnLButtonUp(0, 0);
    pScreen->PopPopup();
    pScreen->ShowMessage(inventorycontrols::kItemGoneText, CVtxScreenInventory::kWhite);
}

// ---- CUIControlTextEntryInventorySplitAmount ----

CUIControlTextEntryInventorySplitAmount::CUIControlTextEntryInventorySplitAmount(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

// Leaving the field is when typed text becomes the split amount. Until then m_splitAmount keeps
// its former value, whatever the field shows.
void CUIControlTextEntryInventorySplitAmount::KillFocus()
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    uint16_t nCount = 0;
    if (pScreen != nullptr && pScreen->GetControlItem(pScreen->m_popupSlot, &nCount) != nullptr) {
        int32_t nTyped = 0;
        // Accepts 1 up to the whole stack. With 12 items, "5" sets the amount to 5, while "0",
        // "13" and "x" leave it unchanged. The reader is tested first because nTyped means nothing
        // when it fails.
        if (inventorycontrols::ReadTypedInteger(GetText(), nTyped) && nTyped > 0 && nTyped <= nCount)
            pScreen->m_splitAmount = nTyped;
        // Writes the amount back, whether taken or not.
        pScreen->RefreshSplitPanel();
    }
    // Runs on every path, even when the screen or the item is missing, so the field does give up
    // the focus.
    CUIControlTextEntry::KillFocus();
}

// ---- CUIControlButtonInventoryInfoIcon ----

CUIControlButtonInventoryInfoIcon::CUIControlButtonInventoryInfoIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryInfoIcon::Render(BOOL bForce)
{
    // BeginRender is again called before the item is tested. The item pointer is dereferenced
    // below, so whoever fills the panel must replace it with SetItem before the item goes away.
    if (!BeginRender(bForce) || m_pItem == nullptr)
        return;
    const CResourceName icon = m_pItem->GetIcon();
    if (icon.IsEmpty())
        return;
    // The third argument tells the icon drawing whether the button is enabled: 0 when it is, 1
    // when it is not.
    CIcon::RenderIcon(GetScreenRect(), icon, m_bEnabled ? 0u : 1u, 0, 0, 0);
}

void CUIControlButtonInventoryInfoIcon::SetItem(CItem* pItem)
{
    // Compares addresses, not contents: handing in the same item again requests no redraw.
    if (m_pItem == pItem)
        return;
    m_pItem = pItem;
    Invalidate();
}

// ---- CUIControlButtonInventoryDone ----

CUIControlButtonInventoryDone::CUIControlButtonInventoryDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(inventorycontrols::kDoneText));
}

void CUIControlButtonInventoryDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenInventory* pScreen = GetInventoryScreen())
        pScreen->OnPopupConfirm();
}

// ---- CUIControlButtonInventoryInfoPicture ----

CUIControlButtonInventoryInfoPicture::CUIControlButtonInventoryInfoPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

// A picture with no resource draws nothing.
void CUIControlButtonInventoryInfoPicture::Render(BOOL bForce)
{
    if (!BeginRender(bForce) || m_picture.IsEmpty())
        return;
    CCellImage cPicture(m_picture);
    if (cPicture.GetResourceObject() == nullptr)
        return;
    // The sequence and frame are set before the size and centre are read, since both are asked of
    // the current frame.
    cPicture.SetSequence(0);
    cPicture.SetFrame(0);
    SIZE size{0, 0};
    POINT ptCenter{0, 0};
    // If either measurement fails, the placement below would be worked out from zeros, so nothing
    // is drawn.
    if (!cPicture.GetFrameSize(size, FALSE) || !cPicture.GetFrameCenter(ptCenter, FALSE))
        return;
    const RECT rButton = GetScreenRect();
    const LONG nWidth = rButton.right - rButton.left;
    const LONG nHeight = rButton.bottom - rButton.top;
    // Starts at the button's corner plus the frame's own centre point, then adds half of the spare
    // room. For a button at x 20 that is 100 wide, and a frame 60 wide with centre 30, x becomes
    // 20 + 30 + 20 = 70.
    POINT at{rButton.left + ptCenter.x, rButton.top + ptCenter.y};
    // A frame as wide as the button or wider is not shifted, as the halved difference would be
    // zero or negative. Height is treated the same way, each axis on its own.
    if (size.cx < nWidth)
        at.x += (nWidth - size.cx) / 2;
    if (size.cy < nHeight)
        at.y += (nHeight - size.cy) / 2;
    cPicture.RenderToSurface(0, at.x, at.y, rButton, nullptr, 0, 0, -1);
}

void CUIControlButtonInventoryInfoPicture::SetPicture(const CResourceName& picture)
{
    if (m_picture == picture)
        return;
    m_picture = picture;
    Invalidate();
}

// ---- CUIControlButtonInventoryInfoIdentify ----

CUIControlButtonInventoryInfoIdentify::CUIControlButtonInventoryInfoIdentify(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryInfoIdentify::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CUIManager* pManager = inventorycontrols::ManagerOf(*this);
    if (pScreen == nullptr || pManager == nullptr)
        return;
    // Taken after both pointers are tested and held over the whole action, which may change the
    // pop-up stack while the main thread wants to draw it.
    CSingleLock lock(&pManager->m_critSect, TRUE);
    pScreen->OnAbilitiesButton();
}

// ---- CUIControlButtonInventoryInfoUse ----

CUIControlButtonInventoryInfoUse::CUIControlButtonInventoryInfoUse(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryInfoUse::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CUIManager* pManager = inventorycontrols::ManagerOf(*this);
    if (pScreen == nullptr || pManager == nullptr)
        return;
    // Same order as for the abilities button: test, lock, act. Since the lock is recursive, the
    // action may take it again further down.
    CSingleLock lock(&pManager->m_critSect, TRUE);
    pScreen->OnActionButton();
}

// ---- CUIControlButtonInventoryInfoBrowse ----

CUIControlButtonInventoryInfoBrowse::CUIControlButtonInventoryInfoBrowse(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryInfoBrowse::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    if (pScreen == nullptr)
        return;
    int32_t nStep = 0;
    if (m_nID == inventorycontrols::kInfoPrevious)
        nStep = -1;
    else if (m_nID == inventorycontrols::kInfoNext)
        nStep = 1;
    // A control with any other id has no direction, so it neither moves the selection nor
    // refreshes the panel.
    if (nStep == 0)
        return;
    // The step starts from the slot the panel is showing. The refresh must come after it, so that
    // the panel is filled once the selection has moved.
    pScreen->SelectNextInfoItem(pScreen->m_popupSlot, nStep);
    pScreen->RefreshInfoPanel(TRUE);
}

// ---- CUIControlButtonInventoryAbility ----

CUIControlButtonInventoryAbility::CUIControlButtonInventoryAbility(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryAbility::Render(BOOL bForce)
{
    // Whether the toggle draws this time (its drawing uses up the due frame).
    const BOOL bDue = m_bVisible && (m_bActive || m_bInactiveRender) && (bForce || m_nRedrawCountdown.load() > 0);
    CUIControlToggleButton::Render(bForce);
    // Uses the value taken before the toggle drew; reading the countdown here instead could skip
    // the icon on the very frame the button was repainted.
    if (!bDue || m_record.m_icon.IsEmpty())
        return;
    RECT rIcon = GetScreenRect();
    // The icon moves by the same offset as pressed text, so it goes down together with the button
    // face.
    if (m_bPressed)
        OffsetRect(&rIcon, m_nPressedTextOffsetX, m_nPressedTextOffsetY);
    CIcon::RenderIcon(rIcon, m_record.m_icon, m_bEnabled ? 0u : 1u, 0, 0, 0);
}

// Chooses this ability; no flip and no toggle sound.
void CUIControlButtonInventoryAbility::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CUIManager* pManager = inventorycontrols::ManagerOf(*this);
    if (pScreen == nullptr || pManager == nullptr)
        return;
    CSingleLock lock(&pManager->m_critSect, TRUE);
    // A button without an icon has no ability behind it, so a click on one is reported as an
    // inconsistency.
    INVENTORY_ASSERT(!m_record.m_icon.IsEmpty(), "CUIControlButtonInventoryAbility::OnLButtonClick: no ability");
    // The click merely notes the choice; the member is changed by ApplyAbilityChoice. Button 2
    // gives choice 1, which is read there as ability 1, or as the second quiver slot when the
    // weapon is a launcher.
    pScreen->m_abilityChoice = GetAbilityIndex();
    // Refreshed under the same lock as the new choice, so the drawing cannot come between the two.
    pScreen->RefreshPopup(m_pPanel->m_nID);
}

void CUIControlButtonInventoryAbility::SetRecord(const CActionButtonRecord& record)
{
    // The icon decides whether anything changed: it is what Render and the click check read from
    // the record, and the choice comes from the control id, not from the record.
    if (m_record.m_icon == record.m_icon)
        return;
    m_record = record;
    Invalidate();
}

int32_t CUIControlButtonInventoryAbility::GetAbilityIndex()
{
    if (m_nID >= inventorycontrols::kFirstAbilityButton && m_nID <= inventorycontrols::kLastAbilityButton)
        return static_cast<int32_t>(m_nID - inventorycontrols::kFirstAbilityButton);
    INVENTORY_ASSERT(false, "CUIControlButtonInventoryAbility::GetAbilityIndex: bad control");
    // -1 is the value for no choice, which ApplyAbilityChoice ignores, so a wrongly numbered
    // button changes nothing on the member.
    return -1;
}

// ---- CUIControlButtonInventoryAbilityCancel ----

CUIControlButtonInventoryAbilityCancel::CUIControlButtonInventoryAbilityCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(inventorycontrols::kCancelText));
}

void CUIControlButtonInventoryAbilityCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenInventory* pScreen = GetInventoryScreen())
        pScreen->OnPopupCancel();
}

// ---- CUIControlButtonInventoryMessage ----

CUIControlButtonInventoryMessage::CUIControlButtonInventoryMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The control id is passed on unchanged as the option index, so the button ids of the message
    // panels must match the indices OnOption expects.
    if (CVtxScreenInventory* pScreen = GetInventoryScreen())
        pScreen->OnOption(static_cast<int32_t>(m_nID));
}
