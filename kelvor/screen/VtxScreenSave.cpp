#include "screen/VtxScreenSave.h"

CVtxScreenSave::CVtxScreenSave()
{
    SelectVideoMode(0);
}

CVtxScreenSave::~CVtxScreenSave() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenSave::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenSave::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenSave::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenSave::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenSave::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
BOOL CVtxScreenSave::GetCtrlKey() { return CGameScreen::GetCtrlKey(); }
void CVtxScreenSave::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenSave::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenSave::SetToggleKey(BOOL bToggled) { CGameScreen::SetToggleKey(bToggled); }
BOOL CVtxScreenSave::GetToggleKey() { return CGameScreen::GetToggleKey(); }
void CVtxScreenSave::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenSave::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenSave::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenSave::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenSave::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenSave::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenSave::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenSave::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenSave::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenSave::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenSave::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenSave::Render() { CGameScreen::Render(); }
void CVtxScreenSave::OnLeave() { CGameScreen::OnLeave(); }
