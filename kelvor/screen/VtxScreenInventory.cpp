#include "screen/VtxScreenInventory.h"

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
