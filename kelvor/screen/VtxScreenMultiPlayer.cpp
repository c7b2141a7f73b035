#include "screen/VtxScreenMultiPlayer.h"

CVtxScreenMultiPlayer::CVtxScreenMultiPlayer()
{
    SelectVideoMode(0);
}

CVtxScreenMultiPlayer::~CVtxScreenMultiPlayer() = default;

void CVtxScreenMultiPlayer::ClearChatDisplays()
{
    ++m_nChatResets;
}

// The screen's own preparation for the entry mode comes with its code; until
// then only the mode is kept.
void CVtxScreenMultiPlayer::InitMode(int32_t nMode)
{
    m_entryMode = nMode;
}

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenMultiPlayer::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenMultiPlayer::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenMultiPlayer::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenMultiPlayer::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenMultiPlayer::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenMultiPlayer::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenMultiPlayer::SetToggleKey(BOOL bToggled) { CGameScreen::SetToggleKey(bToggled); }
BOOL CVtxScreenMultiPlayer::GetToggleKey() { return CGameScreen::GetToggleKey(); }
void CVtxScreenMultiPlayer::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenMultiPlayer::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenMultiPlayer::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenMultiPlayer::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenMultiPlayer::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenMultiPlayer::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenMultiPlayer::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenMultiPlayer::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenMultiPlayer::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenMultiPlayer::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenMultiPlayer::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenMultiPlayer::Render() { CGameScreen::Render(); }
void CVtxScreenMultiPlayer::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenMultiPlayer::GetHandOver(CString& sText, int32_t& nValue) { CGameScreen::GetHandOver(sText, nValue); }
void CVtxScreenMultiPlayer::ReceiveHandOver(const CString& sText, int32_t nValue) { CGameScreen::ReceiveHandOver(sText, nValue); }

CUIControlEditMultiPlayerChat::CUIControlEditMultiPlayerChat(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

CUIControlEditMultiPlayerChat::~CUIControlEditMultiPlayerChat() = default;
