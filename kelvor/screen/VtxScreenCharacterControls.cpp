#include "screen/VtxScreenCharacter.h"

// The first flag makes a release over the button a click; the panel does
// not redraw its background under it.
CUIControlHoverButton::CUIControlHoverButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    // The panel hands mouse moves only to the controls that ask for them,
    // and only when it knows it holds one.
    m_bWantsMouseMove = 1;
    if (pPanel != nullptr)
        pPanel->m_bHasMouseMove = 1;
}

CUIControlHoverButton::~CUIControlHoverButton() = default;

void CUIControlHoverButton::OnMouseMove(int32_t /*x*/, int32_t /*y*/)
{
    OnHover();
}

void CUIControlHoverButton::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    OnHover();
}

void CUIControlHoverButton::OnLButtonUp(int32_t /*x*/, int32_t /*y*/) {}

// The description may have covered part of the panel: all of it is drawn
// again.
void CUIControlHoverButton::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

void CUIControlHoverButton::Render(BOOL /*bForce*/) {}

void CUIControlHoverButton::OnHover() {}
