#include "screen/VtxScreenChapter.h"

CVtxScreenChapter::CVtxScreenChapter()
{
    SelectVideoMode(0);
}

CVtxScreenChapter::~CVtxScreenChapter() = default;

void CVtxScreenChapter::RestartVoice()
{
    ++m_nNarrationRestarts;
}

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenChapter::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenChapter::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenChapter::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenChapter::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenChapter::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenChapter::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenChapter::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenChapter::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenChapter::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenChapter::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenChapter::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenChapter::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenChapter::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenChapter::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenChapter::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenChapter::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenChapter::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenChapter::Render() { CGameScreen::Render(); }
void CVtxScreenChapter::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenChapter::OnLeave() { CGameScreen::OnLeave(); }
