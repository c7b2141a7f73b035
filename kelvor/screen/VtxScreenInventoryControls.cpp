// The inventory screen's pop-up and portrait controls, and the default
// portrait of the shared panel.
#include "screen/VtxScreenInventoryControls.h"

#include "screen/VtxScreenInventory.h"

// ---- CUIControlButtonPortrait ----

CUIControlButtonPortrait::CUIControlButtonPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons)
    : CUIControlTrackingButton(pPanel, pRecord, nMouseButtons)
{
}

// Portrait events go up one class at a time: an inventory portrait calls this version, and this
// one calls the tracking button. A change here therefore reaches the inventory portrait too.
void CUIControlButtonPortrait::UpdateTooltip(BOOL bOver)
{
    CUIControlTrackingButton::UpdateTooltip(bOver);
}

// Hides through the tracking button, the same class that ShowTooltip uses, so the two stay in
// step.
void CUIControlButtonPortrait::HideTooltip()
{
    CUIControlTrackingButton::HideTooltip();
}

// The tracking button's answer is returned as it is, so its meaning for the caller does not
// change.
BOOL CUIControlButtonPortrait::ShowTooltip()
{
    return CUIControlTrackingButton::ShowTooltip();
}

// bForce must be passed on; dropping it would lose the caller's request for a forced draw.
void CUIControlButtonPortrait::Render(BOOL bForce)
{
    CUIControlTrackingButton::Render(bForce);
}

// The qualified call avoids endless recursion and runs the tracking button's click code.
void CUIControlButtonPortrait::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlTrackingButton::OnLButtonClick(x, y);
}

// Kept apart from the single click: this handler does not call OnLButtonClick itself.
void CUIControlButtonPortrait::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    CUIControlTrackingButton::OnLButtonDoubleClick(x, y);
}

// Right clicks matter here because the inventory portrait adds MouseRight to the mask it gives
// this class.
void CUIControlButtonPortrait::OnRButtonClick(int32_t x, int32_t y)
{
    CUIControlTrackingButton::OnRButtonClick(x, y);
}

// ---- CUIControlButtonInventoryPortrait ----

CUIControlButtonInventoryPortrait::CUIControlButtonInventoryPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonPortrait(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight)
{
}

// Calls its direct base and not CUIControlTrackingButton, so that anything added to
// CUIControlButtonPortrait is not skipped.
void CUIControlButtonInventoryPortrait::UpdateTooltip(BOOL bOver)
{
    CUIControlButtonPortrait::UpdateTooltip(bOver);
}

// Draws what CUIControlButtonPortrait draws and adds nothing on top.
void CUIControlButtonInventoryPortrait::Render(BOOL bForce)
{
    CUIControlButtonPortrait::Render(bForce);
}

// Runs two levels of base code, first CUIControlButtonPortrait and then the tracking button, with
// the coordinates unchanged.
void CUIControlButtonInventoryPortrait::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlButtonPortrait::OnLButtonClick(x, y);
}

// Does not select the member itself; the double click goes to the base classes as it came.
void CUIControlButtonInventoryPortrait::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    CUIControlButtonPortrait::OnLButtonDoubleClick(x, y);
}

// Stores no flag, so Render has no highlight state to draw from.
void CUIControlButtonInventoryPortrait::SetDropHighlight(BOOL /*bOn*/)
{
}

// ---- CUIControlButtonInventorySplitIcon ----

CUIControlButtonInventorySplitIcon::CUIControlButtonInventorySplitIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Draws as a plain push button, whatever name SetIcon was given.
void CUIControlButtonInventorySplitIcon::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

// Keeps no reference to the name, so the caller's object may go away after the call.
void CUIControlButtonInventorySplitIcon::SetIcon(const CResourceName& /*icon*/)
{
}

// ---- CUIControlButtonInventorySplitCancel ----

CUIControlButtonInventorySplitCancel::CUIControlButtonInventorySplitCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Runs the push button's click code and makes no call to the inventory screen.
void CUIControlButtonInventorySplitCancel::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventorySplitDone ----

CUIControlButtonInventorySplitDone::CUIControlButtonInventorySplitDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Behaves exactly like the cancel button, so the two differ by class alone and not by effect.
void CUIControlButtonInventorySplitDone::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventorySplitStep ----

CUIControlButtonInventorySplitStep::CUIControlButtonInventorySplitStep(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

// Does not call the repeat button's version, so holding the button changes no amount.
void CUIControlButtonInventorySplitStep::OnHeld()
{
}

// ---- CUIControlTextEntryInventorySplitAmount ----

CUIControlTextEntryInventorySplitAmount::CUIControlTextEntryInventorySplitAmount(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

// The base call must stay when code is added, because the text entry does its own work on losing
// the focus there. The typed amount is not read or limited at this point.
void CUIControlTextEntryInventorySplitAmount::KillFocus()
{
    CUIControlTextEntry::KillFocus();
}

// ---- CUIControlButtonInventoryInfoIcon ----

CUIControlButtonInventoryInfoIcon::CUIControlButtonInventoryInfoIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// CreateLayoutControl has no label that builds this class, so a layout cannot ask for it through
// that switch.
void CUIControlButtonInventoryInfoIcon::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

// Takes no hold of the item, so its lifetime stays wholly with the caller, and null is accepted.
void CUIControlButtonInventoryInfoIcon::SetItem(CItem* /*pItem*/)
{
}

// ---- CUIControlButtonInventoryDone ----

CUIControlButtonInventoryDone::CUIControlButtonInventoryDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Leaves the reaction to the push button and closes no panel itself.
void CUIControlButtonInventoryDone::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventoryInfoPicture ----

CUIControlButtonInventoryInfoPicture::CUIControlButtonInventoryInfoPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Draws the push button alone. As with the info icon, no label in CreateLayoutControl leads to
// this class.
void CUIControlButtonInventoryInfoPicture::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

// Stores nothing, so a call does not change the next Render.
void CUIControlButtonInventoryInfoPicture::SetPicture(const CResourceName& /*picture*/)
{
}

// ---- CUIControlButtonInventoryInfoIdentify ----

CUIControlButtonInventoryInfoIdentify::CUIControlButtonInventoryInfoIdentify(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Identifies no item itself; the coordinates go on to the push button unchanged.
void CUIControlButtonInventoryInfoIdentify::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventoryInfoUse ----

CUIControlButtonInventoryInfoUse::CUIControlButtonInventoryInfoUse(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// The click reaches the push button alone, and no item is used up by it.
void CUIControlButtonInventoryInfoUse::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventoryInfoBrowse ----

CUIControlButtonInventoryInfoBrowse::CUIControlButtonInventoryInfoBrowse(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Follows the same path as the identify and use buttons, with no action specific to browsing.
void CUIControlButtonInventoryInfoBrowse::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventoryAbility ----

CUIControlButtonInventoryAbility::CUIControlButtonInventoryAbility(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Must name CUIControlToggleButton, its direct base; calling the push button's version could skip
// the toggle's own drawing.
void CUIControlButtonInventoryAbility::Render(BOOL bForce)
{
    CUIControlToggleButton::Render(bForce);
}

// The toggle's click code runs here, unlike in the connection screen's toggle buttons, whose
// handlers are empty. ApplyAbilityChoice is not called from here.
void CUIControlButtonInventoryAbility::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlToggleButton::OnLButtonClick(x, y);
}

// The record is not copied, so GetAbilityIndex gives the same answer before and after.
void CUIControlButtonInventoryAbility::SetRecord(const CActionButtonRecord& /*record*/)
{
}

// Answers -1, which cannot be mistaken for the first ability at index 0; test for it before
// indexing a list.
int32_t CUIControlButtonInventoryAbility::GetAbilityIndex()
{
    return -1;
}

// ---- CUIControlButtonInventoryAbilityCancel ----

CUIControlButtonInventoryAbilityCancel::CUIControlButtonInventoryAbilityCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Leaves the ability buttons as they are and passes the click to the push button.
void CUIControlButtonInventoryAbilityCancel::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}

// ---- CUIControlButtonInventoryMessage ----

CUIControlButtonInventoryMessage::CUIControlButtonInventoryMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Does not tell one message button from another; the base class gets the same call for any of
// them.
void CUIControlButtonInventoryMessage::OnLButtonClick(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonClick(x, y);
}
