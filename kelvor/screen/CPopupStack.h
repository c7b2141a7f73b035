// The open pop-up panels of a screen over its main panel, and the steps
// that open and close them, which the menu screens share.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CUILayoutPanel;
class CUIManager;

// The open pop-up panels, the top one last. Only the top panel (or, with
// none open, the main panel) is active; the ones under it stay drawn. A
// screen keeps what differs: what it does to the pointer or the keyboard
// first, how it fills a panel before it is shown, and what it refreshes once
// a panel is shown. Runs under whatever lock the screen's caller holds.
class CPopupStack : public CTypedPtrList<CPtrList, CUILayoutPanel*> {
public:
    CPopupStack(CUIManager& manager, uint32_t nMainPanel);

    // The top pop-up, or null.
    CUILayoutPanel* GetTop() const;
    // The screen's main panel (null when the manager has none).
    CUILayoutPanel* GetMain() const;

    // Opens the panel on top: the panel under it goes inactive,
    // prepare(panel) fills it, it is shown (with its sound) and active, then
    // refresh(panel) brings its controls up to date. Answers the panel, or
    // null (asserted) when the manager has no such panel.
    template <class Prepare, class Refresh>
    CUILayoutPanel* Open(uint32_t nPanel, Prepare&& prepare, Refresh&& refresh)
    {
        CUILayoutPanel* pPanel = Push(nPanel);
        if (pPanel == nullptr)
            return nullptr;
        prepare(pPanel);
        Show(pPanel);
        refresh(pPanel);
        return pPanel;
    }

    // Closes the top pop-up: it is hidden, and the one under it is shown and
    // active again and refreshTop(panel) brings it up to date, or the main
    // panel is active again (sound "INT_04") and refreshMain() runs. FALSE,
    // doing nothing, when none is open.
    template <class RefreshTop, class RefreshMain>
    BOOL Close(RefreshTop&& refreshTop, RefreshMain&& refreshMain)
    {
        if (!Pop())
            return FALSE;
        if (CUILayoutPanel* pTop = GetTop())
            refreshTop(pTop);
        else
            refreshMain();
        return TRUE;
    }

private:
    // Deactivates the panel on top (or the main panel) and pushes the panel.
    CUILayoutPanel* Push(uint32_t nPanel);
    // Shows a pushed panel as a pop-up and makes it active.
    void Show(CUILayoutPanel* pPanel);
    // Takes the top pop-up off and hides it, then shows and activates what
    // is under it.
    BOOL Pop();

    CUIManager& m_manager;
    uint32_t m_nMainPanel;
};
