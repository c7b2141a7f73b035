#include "screen/VtxScreenConnection.h"

CVtxScreenConnection::CVtxScreenConnection()
{
    SelectVideoMode(0);
}

CVtxScreenConnection::~CVtxScreenConnection() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenConnection::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenConnection::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenConnection::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenConnection::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenConnection::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenConnection::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenConnection::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenConnection::SetToggleKey(BOOL bToggled) { CGameScreen::SetToggleKey(bToggled); }
BOOL CVtxScreenConnection::GetToggleKey() { return CGameScreen::GetToggleKey(); }
void CVtxScreenConnection::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenConnection::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenConnection::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenConnection::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenConnection::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenConnection::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenConnection::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenConnection::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenConnection::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenConnection::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenConnection::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenConnection::Render() { CGameScreen::Render(); }
void CVtxScreenConnection::OnLeave() { CGameScreen::OnLeave(); }

// Least body until the connection screen is built: it will prepare the
// screen's entry (from a lobby when nLobby is 1).
void CVtxScreenConnection::PrepareEntry(int32_t /*nLobby*/) {}
