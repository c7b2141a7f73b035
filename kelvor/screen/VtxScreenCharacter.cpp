#include "screen/VtxScreenCharacter.h"

CVtxScreenCharacter::CVtxScreenCharacter()
{
    SelectVideoMode(0);
}

CVtxScreenCharacter::~CVtxScreenCharacter() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenCharacter::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenCharacter::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenCharacter::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenCharacter::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenCharacter::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenCharacter::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenCharacter::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenCharacter::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenCharacter::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenCharacter::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenCharacter::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenCharacter::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenCharacter::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenCharacter::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenCharacter::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenCharacter::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenCharacter::Render() { CGameScreen::Render(); }
void CVtxScreenCharacter::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenCharacter::RequestRest() { CGameScreen::RequestRest(); }
void CVtxScreenCharacter::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenCharacter::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }
