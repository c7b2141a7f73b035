#include "screen/VtxScreenStore.h"

#include "screen/VtxScreenInventoryControls.h"
#include "ui/DkUIControls.h"
#include "frame/DkAssert.h"

CVtxScreenStore::CVtxScreenStore()
{
    SelectVideoMode(0);
}

CVtxScreenStore::~CVtxScreenStore() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenStore::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenStore::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenStore::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenStore::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenStore::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
BOOL CVtxScreenStore::GetCtrlKey() { return CGameScreen::GetCtrlKey(); }
void CVtxScreenStore::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenStore::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenStore::SetToggleKey(BOOL bToggled) { CGameScreen::SetToggleKey(bToggled); }
BOOL CVtxScreenStore::GetToggleKey() { return CGameScreen::GetToggleKey(); }
void CVtxScreenStore::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenStore::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenStore::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenStore::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenStore::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenStore::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenStore::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenStore::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenStore::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenStore::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenStore::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenStore::Render() { CGameScreen::Render(); }
void CVtxScreenStore::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenStore::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenStore::OnPartyGoldChanged() { CGameScreen::OnPartyGoldChanged(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenStore::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 5:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 7:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 8:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 9:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 10:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 11:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 12:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 13:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 14:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 15:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 16:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 17:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 18:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 19:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 20:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 21:
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, TRUE);
    case 22:
        return MakeSized<CUIControlRepeatButtonIdle>(nAvailable, pPanel, pRecord);
    case 23:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 24:
        return MakeSized<CUIControlButtonInventoryInfoIcon>(nAvailable, pPanel, pRecord);
    case 25:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 26:
        return MakeSized<CUIControlButtonInventoryInfoPicture>(nAvailable, pPanel, pRecord);
    case 27:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 28:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}

// A tracking button until the screen's portrait class is built.
CUIControl* CVtxScreenStore::CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlTrackingButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft);
}

// Least body until the store screen's own work: the host takes over the
// store of a departed player; the screen has no store session to finish yet.
void CVtxScreenStore::TakeOverStore() {}

// Least bodies until the store screen's own work. The store is only named:
// it is not loaded, and its one function is buying and selling (panel 4).
void CVtxScreenStore::OpenStore(const CAIObjectType& /*cOwner*/, const CAIObjectType& /*cCustomer*/,
                                const CResourceName& cStore)
{
    DK_ASSERT(!cStore.IsEmpty());
    m_storeName = cStore;
    for (int32_t& nPanel : m_functionPanels)
        nPanel = -1;
    m_functionPanels[0] = 4;
}

int32_t CVtxScreenStore::GetFunctionPanel(int32_t nIndex)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 7);
    if (nIndex < 0 || nIndex >= 7 || m_storeName.IsEmpty())
        return -1;
    return m_functionPanels[nIndex];
}

void CVtxScreenStore::SelectStoreFunction(int32_t nPanelId)
{
    if (m_shownFunctionPanel != -1)
        if (CUILayoutPanel* pOld = m_manager.GetPanel(static_cast<uint32_t>(m_shownFunctionPanel)))
            pOld->SetEnabled(FALSE);
    m_shownFunctionPanel = nPanelId;
    if (CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanelId))) {
        pPanel->SetEnabled(TRUE);
        pPanel->InvalidateRect(nullptr);
    }
}

// The function panel ids stay until the next store.
void CVtxScreenStore::CloseStore()
{
    m_storeName = CResourceName();
    m_shownFunctionPanel = -1;
}
