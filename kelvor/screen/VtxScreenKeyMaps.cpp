#include "screen/VtxScreenKeyMaps.h"

#include "ui/DkUIControls.h"

CVtxScreenKeyMaps::CVtxScreenKeyMaps()
{
    SelectVideoMode(0);
}

CVtxScreenKeyMaps::~CVtxScreenKeyMaps() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenKeyMaps::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenKeyMaps::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenKeyMaps::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenKeyMaps::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenKeyMaps::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenKeyMaps::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenKeyMaps::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenKeyMaps::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenKeyMaps::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenKeyMaps::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenKeyMaps::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenKeyMaps::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenKeyMaps::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenKeyMaps::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenKeyMaps::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenKeyMaps::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenKeyMaps::Render() { CGameScreen::Render(); }
void CVtxScreenKeyMaps::OnLeave() { CGameScreen::OnLeave(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenKeyMaps::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}
