/*
 * Defines the spell screen's button types and the way from a control back to the screen that owns
 * it. Each constructor fixes the mouse buttons its type accepts by passing a mask to
 * CUIControlPushButton, and the overrides decide which events still reach that base class.
 * Pressing, tooltip hiding and drawing are forwarded where overridden, whereas the click handlers
 * end the event without calling the base.
 */
#include "screen/VtxScreenSpell.h"

#include "screen/VtxScreenSpellAssert.h"
#include "ui/DkUIControls.h"

// Climbs from control to panel to manager to owner. The result is null when a link is absent or
// the owner is another kind of screen, so callers must test it before use.
CVtxScreenSpell* GetSpellScreenOf(CUIControl& control)
{
    // The order matters: m_pManager can be read only once m_pPanel is known to be set, and the
    // short-circuit || ensures this.
    if (control.m_pPanel == nullptr || control.m_pPanel->m_pManager == nullptr)
        return nullptr;
    // A dynamic_cast of a null owner also gives null, so m_pOwner needs no test of its own.
    return dynamic_cast<CVtxScreenSpell*>(control.m_pPanel->m_pManager->m_pOwner);
}

CUIControlButtonSpellLevelDown::CUIControlButtonSpellLevelDown(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellLevelDown::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// The double click has its own override, so a fast second click does not fall back to the base
// handler.
void CUIControlButtonSpellLevelDown::OnLButtonDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonSpellLevelUp::CUIControlButtonSpellLevelUp(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellLevelUp::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonSpellLevelUp::OnLButtonDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
}

// The two mask bits are joined with | so that one slot accepts both buttons, matching its left and
// right click handlers. Dropping MouseRight would leave OnRButtonClick outside the mask.
CUIControlButtonSpellSlot::CUIControlButtonSpellSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
}

void CUIControlButtonSpellSlot::OnLButtonDown(int32_t x, int32_t y)
{
    // The base still handles the press, with the coordinates unchanged.
    CUIControlPushButton::OnLButtonDown(x, y);
}

void CUIControlButtonSpellSlot::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonSpellSlot::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonSpellSlot::HideTooltip()
{
    CUIControlPushButton::HideTooltip();
}

void CUIControlButtonSpellSlot::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

void CUIControlButtonSpellSlot::SetSpell(const CResourceName& /*spell*/)
{
}

void CUIControlButtonSpellSlot::SetReady(BOOL /*bReady*/)
{
}

void CUIControlButtonSpellSlot::SetSlotShown(BOOL /*bShown*/)
{
}

// A mask of 0 contains neither MouseLeft nor MouseRight, so the icon is drawn like a button but
// asks for no mouse button. The info picture is built the same way.
CUIControlButtonSpellInfoIcon::CUIControlButtonSpellInfoIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

void CUIControlButtonSpellInfoIcon::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

void CUIControlButtonSpellInfoIcon::SetSpell(const CResourceName& /*spell*/)
{
}

CUIControlButtonSpellInfoPicture::CUIControlButtonSpellInfoPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

void CUIControlButtonSpellInfoPicture::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

void CUIControlButtonSpellInfoPicture::SetPicture(const CResourceName& /*icon*/)
{
}

CUIControlButtonSpellInfoDone::CUIControlButtonSpellInfoDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellInfoDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonSpellMessage::CUIControlButtonSpellMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}
