/*
 * Gives the spell screen's popup, message-panel, rest and leave operations their results.
 * RequestRest and OnLeave do not call CGameScreen, so the base versions do not run for this
 * screen.
 */
#include "screen/VtxScreenSpell.h"

#include "screen/VtxScreenSpellAssert.h"
#include "ui/DkUIControls.h"

void CVtxScreenSpell::RequestRest() {}
void CVtxScreenSpell::OnLeave() {}

void CVtxScreenSpell::SummonPopup(uint32_t /*nPanelId*/)
{
}

void CVtxScreenSpell::DismissPopup()
{
}

CUILayoutPanel* CVtxScreenSpell::GetTopPopup()
{
    // A null top popup agrees with IsPopupUp returning FALSE; the two answers must change
    // together.
    return nullptr;
}

BOOL CVtxScreenSpell::IsPopupUp()
{
    return FALSE;
}

void CVtxScreenSpell::EnablePopupPanel(uint32_t /*nPanelId*/, BOOL /*bEnable*/)
{
}

void CVtxScreenSpell::SetPopupPanelActive(uint32_t /*nPanelId*/, BOOL /*bActive*/)
{
}

void CVtxScreenSpell::ResetPopupPanel(uint32_t /*nPanelId*/)
{
}

void CVtxScreenSpell::UpdatePopupPanel(uint32_t /*nPanelId*/)
{
}

void CVtxScreenSpell::ResetSpellInfoPanel(CUILayoutPanel* /*pPanel*/)
{
}

void CVtxScreenSpell::UpdateSpellInfoPanel()
{
}

void CVtxScreenSpell::ResetMessagePanel(CUILayoutPanel* /*pPanel*/)
{
}

void CVtxScreenSpell::SetMessageButtonText(int32_t /*nButton*/, DWORD /*nStrRef*/)
{
}

DWORD CVtxScreenSpell::GetMessageButtonText(int32_t /*nButton*/)
{
    // DWORD is unsigned, so this is its largest value; a caller must compare for equality, as a
    // below-zero test never succeeds.
    return 0xFFFFFFFF;
}

void CVtxScreenSpell::OnMessageButtonClick(int32_t /*nButton*/)
{
}

void CVtxScreenSpell::OnDoneButtonClick()
{
}

void CVtxScreenSpell::OnCancelButtonClick()
{
}
