// The inventory screen's panel 3 controls: the slot buttons, the figure and
// the ground slots' scroll bar.
#include "screen/VtxScreenInventoryControls.h"

#include "screen/VtxScreenInventory.h"

// ---- CUIControlButtonInventorySlot ----

CUIControlButtonInventorySlot::CUIControlButtonInventorySlot(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventorySlot::OnMouseMove(int32_t x, int32_t y)
{
    // The class name in front of the call matters: an unqualified OnMouseMove would find this same
    // method and recurse until the stack ran out. The other handlers here that forward to their
    // base rely on the same form.
    CUIControlPushButton::OnMouseMove(x, y);
}

void CUIControlButtonInventorySlot::OnLButtonDown(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonDown(x, y);
}

void CUIControlButtonInventorySlot::OnLButtonUp(int32_t x, int32_t y)
{
    // Press and release must both reach the base; forwarding just one would show it half a click.
    CUIControlPushButton::OnLButtonUp(x, y);
}

void CUIControlButtonInventorySlot::OnLButtonDblClk(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonDblClk(x, y);
}

void CUIControlButtonInventorySlot::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
}

void CUIControlButtonInventorySlot::HideTooltip()
{
    CUIControlPushButton::HideTooltip();
}

void CUIControlButtonInventorySlot::Render(BOOL bForce)
{
    // bForce is passed on as it came; a constant here would take the choice of a forced draw away
    // from the caller.
    CUIControlPushButton::Render(bForce);
}

void CUIControlButtonInventorySlot::OnRButtonClick(int32_t x, int32_t y)
{
    // The constructor gives the base MouseLeft as its button argument, yet right clicks are still
    // handed on, so their effect is whatever the base makes of them.
    CUIControlPushButton::OnRButtonClick(x, y);
}

void CUIControlButtonInventorySlot::SetHighlight(uint16_t /*nFrame*/)
{
}

// ---- CUIControlButtonInventoryFigure ----

CUIControlButtonInventoryFigure::CUIControlButtonInventoryFigure(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryFigure::OnMouseMove(int32_t x, int32_t y)
{
    CUIControlPushButton::OnMouseMove(x, y);
}

void CUIControlButtonInventoryFigure::OnLButtonDown(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonDown(x, y);
}

void CUIControlButtonInventoryFigure::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce);
}

// ---- CUIControlScrollerInventoryGround ----

CUIControlScrollerInventoryGround::CUIControlScrollerInventoryGround(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlScroller(pPanel, pRecord)
{
}

void CUIControlScrollerInventoryGround::OnKnobMoved()
{
    // This and the four scroll and page steps below add nothing before or after the base call, so
    // how far the knob moves is settled in CUIControlScroller.
    CUIControlScroller::OnKnobMoved();
}

void CUIControlScrollerInventoryGround::ScrollUp()
{
    CUIControlScroller::ScrollUp();
}

void CUIControlScrollerInventoryGround::ScrollDown()
{
    CUIControlScroller::ScrollDown();
}

void CUIControlScrollerInventoryGround::PageUp()
{
    CUIControlScroller::PageUp();
}

void CUIControlScrollerInventoryGround::PageDown()
{
    CUIControlScroller::PageDown();
}

void CUIControlScrollerInventoryGround::InvalidateGroundSlots()
{
}

void CUIControlScrollerInventoryGround::UpdateKnobFromOffset()
{
}
