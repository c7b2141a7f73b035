#include "screen/VtxScreenInventory.h"

#include "ui/DkUIControls.h"
#include "game/CItem.h"

CVtxScreenInventory::CVtxScreenInventory()
{
    SelectVideoMode(0);
}

CVtxScreenInventory::~CVtxScreenInventory() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenInventory::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenInventory::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenInventory::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenInventory::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenInventory::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenInventory::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenInventory::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenInventory::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenInventory::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenInventory::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenInventory::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenInventory::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenInventory::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenInventory::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenInventory::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenInventory::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenInventory::Render() { CGameScreen::Render(); }
void CVtxScreenInventory::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenInventory::InvalidateItemSlot(int32_t nObjectId, int32_t nSlot) { CGameScreen::InvalidateItemSlot(nObjectId, nSlot); }
void CVtxScreenInventory::RefreshCharacter(int32_t nObjectId) { CGameScreen::RefreshCharacter(nObjectId); }
void CVtxScreenInventory::RequestRest() { CGameScreen::RequestRest(); }
void CVtxScreenInventory::UpdateCursor() { CGameScreen::UpdateCursor(); }
void CVtxScreenInventory::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenInventory::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }
void CVtxScreenInventory::OnPartyGoldChanged() { CGameScreen::OnPartyGoldChanged(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenInventory::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, TRUE);
    case 3:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 5:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 6:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 7:
        return MakeSized<CUIControlRepeatButtonIdle>(nAvailable, pPanel, pRecord);
    case 8:
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, TRUE);
    case 9:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 10:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 11:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 12:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 13:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 14:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 15:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}

// A tracking button until the screen's portrait class is built.
CUIControl* CVtxScreenInventory::CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlTrackingButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft);
}

// Least body until the inventory screen's own work: an item put down plays
// its own sound, else the common put-down sound; an item picked up plays the
// common pick-up sound. The put-down item wins; only one sound plays.
void CVtxScreenInventory::PlayItemSound(CItem* pPutDown, CItem* pPickedUp)
{
    if (pPutDown != nullptr) {
        const CString sOwn = pPutDown->GetUsedUpItem().GetString();
        PlayInterfaceSound(sOwn.IsEmpty() ? "INT_12R1" : static_cast<LPCSTR>(sOwn));
    } else if (pPickedUp != nullptr) {
        PlayInterfaceSound("INT_12R");
    }
}
