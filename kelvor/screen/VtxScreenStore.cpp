#include "screen/VtxScreenStore.h"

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
