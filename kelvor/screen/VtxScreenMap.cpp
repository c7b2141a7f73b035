#include "screen/VtxScreenMap.h"

#include "ui/DkUIControls.h"

CVtxScreenMap::CVtxScreenMap()
{
    SelectVideoMode(0);
}

CVtxScreenMap::~CVtxScreenMap() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenMap::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenMap::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenMap::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenMap::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenMap::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenMap::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenMap::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenMap::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenMap::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenMap::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenMap::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenMap::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenMap::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenMap::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenMap::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenMap::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenMap::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenMap::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenMap::Render() { CGameScreen::Render(); }
void CVtxScreenMap::OnLeave() { CGameScreen::OnLeave(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenMap::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, TRUE);
    case 5:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 6:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}
