/*
 * Runs the store screen: it owns a store object, keeps its own key table and modifier flags, and
 * switches between function panels. SelectStoreFunction remembers the panel last chosen in
 * m_shownFunctionPanel, so the next call knows which one to disable. Most other events go to
 * CGameScreen, and GetTraderId finds the acting character through the application's current game.
 */
#include "screen/VtxScreenStore.h"

#include "app/CKelvorDravek.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenStoreAssert.h"
#include "screen/VtxScreenStoreControls.h"
#include "ui/DkUIControls.h"

CVtxScreenStore::CVtxScreenStore()
{
    const int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    // GetKeyMapCount returns kKeyCount as it stands, so the common keys must fill the table
    // exactly; this screen adds none of its own.
    STORE_ASSERT(n == kKeyCount);
    SelectVideoMode(0);
}

CVtxScreenStore::~CVtxScreenStore()
{
    // The screen owns m_pStore, and deleting null is harmless when no store is loaded. CStore.h
    // has to stay included, because the destructor can run properly only on a complete type.
    delete m_pStore;
    m_pStore = nullptr;
}

// Least bodies: each keeps the game-screen behaviour until the screen's own
// code replaces it.
void CVtxScreenStore::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenStore::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenStore::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenStore::OnGameEnd() { CGameScreen::OnGameEnd(); }
// The three modifier keys live in this screen's own fields, and setter and getter use the same
// field without involving the base class.
void CVtxScreenStore::SetCtrlKey(BOOL bDown) { m_bCtrlKey = bDown; }
BOOL CVtxScreenStore::GetCtrlKey() { return m_bCtrlKey; }
void CVtxScreenStore::SetShiftKey(BOOL bDown) { m_bShiftKey = bDown; }
BOOL CVtxScreenStore::GetShiftKey() { return m_bShiftKey; }
void CVtxScreenStore::SetToggleKey(BOOL bToggled) { m_bToggleKey = bToggled; }
BOOL CVtxScreenStore::GetToggleKey() { return m_bToggleKey; }
void CVtxScreenStore::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenStore::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenStore::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenStore::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenStore::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenStore::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenStore::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenStore::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenStore::GetKeyBuffer() { return m_keyBuffer; }
void CVtxScreenStore::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenStore::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenStore::Render() { CGameScreen::Render(); }
void CVtxScreenStore::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }

void CVtxScreenStore::SelectStoreFunction(int32_t nPanelId)
{
    // -1 means that no function panel is shown, and it must be caught before the cast, which would
    // turn it into 4294967295. With 5 shown and 7 requested, panel 5 is disabled, 7 is recorded,
    // then 7 is enabled and invalidated. Asking for 5 again disables it and enables it once more,
    // so it ends up enabled.
    if (m_shownFunctionPanel != -1)
        if (CUILayoutPanel* pOld = m_manager.GetPanel(static_cast<uint32_t>(m_shownFunctionPanel)))
            pOld->SetEnabled(FALSE);
    // The id is recorded even if the lookup below finds no panel; the null test on the old panel
    // covers that case in the next call.
    m_shownFunctionPanel = nPanelId;
    if (CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanelId))) {
        pPanel->SetEnabled(TRUE);
        // Invalidation follows enabling so that the redraw request is made on a panel already
        // switched on.
        pPanel->InvalidateRect(nullptr);
    }
}

void CVtxScreenStore::UpdateMainPanel()
{
}

void CVtxScreenStore::ResetFunctionPanel()
{
}

void CVtxScreenStore::EnableMainPanel(BOOL /*bEnable*/)
{
}

void CVtxScreenStore::EnableSharedPanels(BOOL /*bEnable*/)
{
}

void CVtxScreenStore::RefreshFunctionButtons()
{
}

void CVtxScreenStore::RefreshTraderPortraits()
{
}

void CVtxScreenStore::SummonPopup(uint32_t /*nPanelId*/)
{
}

void CVtxScreenStore::DismissPopup()
{
}

CUILayoutPanel* CVtxScreenStore::GetTopPopup()
{
    return nullptr;
}

void CVtxScreenStore::EnablePopupPanel(uint32_t /*nPanelId*/, BOOL /*bEnable*/)
{
}

void CVtxScreenStore::SetPopupPanelActive(uint32_t /*nPanelId*/, BOOL /*bActive*/)
{
}

void CVtxScreenStore::ResetPopupPanel(uint32_t /*nPanelId*/)
{
}

void CVtxScreenStore::UpdatePopupPanel(uint32_t /*nPanelId*/)
{
}

void CVtxScreenStore::ResetMessagePanel(uint32_t /*nPanelId*/)
{
}

void CVtxScreenStore::ResetItemInfoPanel(uint32_t /*nPanelId*/)
{
}

void CVtxScreenStore::ResetSpellInfoPanel(uint32_t /*nPanelId*/)
{
}

// The id comes from the currently selected party member, so it can change between calls and should
// not be kept across a selection.
int32_t CVtxScreenStore::GetTraderId()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    // Without an application object or a game the result is -1. The selection is narrowed to 16
    // bits for GetCharacterId, whose own result is returned unchanged.
    return pGame != nullptr ? pGame->GetCharacterId(static_cast<int16_t>(GetSelectedMember())) : -1;
}

CUILayoutPanel* CVtxScreenStore::GetFunctionPanelObject()
{
    return nullptr;
}
