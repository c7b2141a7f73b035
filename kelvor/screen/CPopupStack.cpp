/*
 * Moves the active state between a screen's main panel and its pop-ups, held in a pointer list
 * whose tail is the top. Opening deactivates the panel beneath before the new one is filled and
 * shown, and closing reverses this. The list only refers to the manager's panels, so taking one
 * off hides it without deleting it.
 */
#include "screen/CPopupStack.h"

#include "frame/DkAssert.h"
#include "screen/CGameScreen.h"
#include "ui/DkUI.h"

CPopupStack::CPopupStack(CUIManager& manager, uint32_t nMainPanel)
    : CTypedPtrList<CPtrList, CUILayoutPanel*>(10), m_manager(manager), m_nMainPanel(nMainPanel)
{
}

CUILayoutPanel* CPopupStack::GetTop() const
{
    return IsEmpty() ? nullptr : GetTail();
}

CUILayoutPanel* CPopupStack::GetMain() const
{
    return m_manager.GetPanel(m_nMainPanel);
}

CUILayoutPanel* CPopupStack::Push(uint32_t nPanel)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return nullptr;
    // This must be read before AddTail, after which the tail is the new panel itself.
    CUILayoutPanel* pBelow = IsEmpty() ? GetMain() : GetTail();
    DK_ASSERT(pBelow != nullptr);
    if (pBelow != nullptr)
        pBelow->SetActive(FALSE);
    AddTail(pPanel);
    return pPanel;
}

void CPopupStack::Show(CUILayoutPanel* pPanel)
{
    CGameScreen::ShowPopupPanel(pPanel, TRUE, GetMain());
    pPanel->SetActive(TRUE);
}

BOOL CPopupStack::Pop()
{
    if (IsEmpty())
        return FALSE;
    CGameScreen::ShowPopupPanel(RemoveTail(), FALSE, GetMain());
    if (CUILayoutPanel* pTop = GetTop()) {
        // Show runs again for the uncovered pop-up, so "INT_03" is played; "INT_04" is heard only
        // on the return to the main panel.
        Show(pTop);
        return TRUE;
    }
    CUILayoutPanel* pMain = GetMain();
    DK_ASSERT(pMain != nullptr);
    if (pMain != nullptr)
        pMain->SetActive(TRUE);
    CGameScreen::PlayInterfaceSound("INT_04");
    return TRUE;
}
