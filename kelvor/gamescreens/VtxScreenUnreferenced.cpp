/*
 * Passes mouse and key input to the panel manager, which gets each key before the screen acts on
 * it itself. Keys arrive as codes in a small buffer whose size, like that of the key map, is
 * kKeyCount. Render first lets the game delete its queued items, then draws the panels and
 * presents the frame. UpdateAsync keeps the cursor and the hover time current between frames.
 */
#include "gamescreens/VtxScreenUnreferenced.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

CUnreferencedScreen::CUnreferencedScreen()
{
    // Both arrays and the loop in OnKeysPressed are bound by kKeyCount, so a third key needs that
    // constant raised as well as an entry here.
    m_keyMap[0] = CKeyInfo(VK_SNAPSHOT, 255);
    m_keyMap[1] = CKeyInfo(VK_ESCAPE, 255);
    SelectVideoMode(0);
}

CUnreferencedScreen::~CUnreferencedScreen() = default;

void CUnreferencedScreen::OnActivate()
{
    UpdateCursor();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->SetCursor(0, FALSE, -1);
    m_manager.InvalidateAll();
}

void CUnreferencedScreen::OnGameStart()
{
    m_selectedMember = 0;
}

void CUnreferencedScreen::OnGameEnd()
{
    m_manager.Uninit();
}

void CUnreferencedScreen::SetCtrlKey(BOOL bDown)
{
    m_ctrlKey = bDown;
}

void CUnreferencedScreen::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CUnreferencedScreen::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CUnreferencedScreen::OnLButtonDown(LONG x, LONG y)
{
    // Set before the panels get the press, so that their handlers already see the button as held.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CUnreferencedScreen::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

// The manager routes no right double click of its own: it stands for the
// second press it replaces.
void CUnreferencedScreen::OnRButtonDblClk(LONG x, LONG y)
{
    m_manager.OnRButtonDown(x, y);
}

void CUnreferencedScreen::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CUnreferencedScreen::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CUnreferencedScreen::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CUnreferencedScreen::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CUnreferencedScreen::GetKeyBuffer()
{
    return m_keyBuffer;
}

// Esc goes back to play with the screen's selected member selected and in
// view.
void CUnreferencedScreen::OnKeysPressed(SHORT nKeys)
{
    // The second bound keeps the read inside m_keyBuffer: with nKeys at 5, only entries 0 and 1
    // are read.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // A key that a panel takes goes no further, so Esc does not leave the screen then.
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (nKey == VK_ESCAPE) {
            CKelvorDravek* pApp = g_pKelvorDravek;
            if (pApp == nullptr || pApp->m_pVtxGame == nullptr)
                continue;
            const int16_t nMember = static_cast<int16_t>(GetSelectedMember());
            pApp->m_pVtxGame->SelectCharacterByPortrait(nMember, 1);
            pApp->m_pVtxGame->CenterViewOnCharacter(nMember);
            if (pApp->m_pScreenWorld != nullptr)
                SelectScreen(pApp->m_pScreenWorld);
        } else if (nKey == VK_SNAPSHOT) {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
        }
    }
}

void CUnreferencedScreen::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
}

void CUnreferencedScreen::Render()
{
    // Runs ahead of the video mode check, so queued items are deleted even when nothing can be
    // drawn.
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr)
        g_pKelvorDravek->m_pVtxGame->DestroyDisposableItems();
    if (m_videoMode == nullptr)
        return;
    m_manager.Render();
    m_videoMode->Present();
}
